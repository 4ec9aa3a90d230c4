/* Linked into the build step that loads the LV2 plug-in to write its Turtle
   files: under AddressSanitizer the leak check at its exit would fail the
   build for what the framework keeps until a process ends. */
const char* __asan_default_options (void);

const char* __asan_default_options (void)
{
    return "detect_leaks=0";
}
