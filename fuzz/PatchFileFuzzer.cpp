#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatchFile.h"

#include <cstdio>
#include <cstdlib>

/*  Arbitrary bytes as a ".pch" file: whatever the reader takes, it must take
    without reading outside the file, and what it took must survive a save:
    read, write, read, write gives the same text twice.
*/
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
[[noreturn]] void fail (const char* what, const juce::String& first, const juce::String& second)
{
    std::fprintf (stderr, "%s\n--- first ---\n%s\n--- second ---\n%s\n", what, first.toRawUTF8(), second.toRawUTF8());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    buildModuleCatalogue();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto first = readPatchBytes (data, size, "fuzz", "input");

    if (! first.wasOk())
        return 0;

    // As savePatchFile writes it and readPatchFile reads it back.
    const auto saved = toCrLf (writePatchText (*first.patch));
    const auto second = readPatchBytes (saved.toRawUTF8(), saved.getNumBytesAsUTF8(), "fuzz", "saved");

    if (! second.wasOk())
        fail ("the saved text does not read", second.error, saved);

    const auto savedAgain = toCrLf (writePatchText (*second.patch));

    if (savedAgain != saved)
        fail ("the saved text does not read back the same", saved, savedAgain);

    return 0;
}
