# Warnings as errors for the project's own code: what the framework's warning
# flags (juce_recommended_warning_flags) ask of it stays at no warning at all.
# On by default in the clang builds with sanitizers (the test command's
# AddressSanitizer, ThreadSanitizer and fuzzing builds); a Release build, whose
# assertions compile to nothing, and GCC, which warns differently, are left as
# they are.
#
# The framework's own sources keep their warnings: the modules compiled in
# qor_juce, and the plug-in wrappers juce_add_plugin compiles into the
# plug-in's targets.
if (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND QOR_SANITIZE)
    set (qor_warnings_as_errors_default ON)
else()
    set (qor_warnings_as_errors_default OFF)
endif()

option (QOR_WARNINGS_AS_ERRORS "Fail the build of the project's own code on any warning" ${qor_warnings_as_errors_default})

# qor_warnings_as_errors_below (<directory>): every target made in the
# directory and below it, but qor_juce.
function (qor_warnings_as_errors_below directory)
    file (GLOB framework_sources
        "${JUCE_MODULES_DIR}/juce_audio_plugin_client/*.cpp"
        "${JUCE_MODULES_DIR}/juce_audio_plugin_client/*/*.cpp")

    get_property (targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)

    foreach (target IN LISTS targets)
        get_target_property (type ${target} TYPE)

        if (target STREQUAL "qor_juce" OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()

        target_compile_options (${target} PRIVATE -Werror)
    endforeach()

    if (targets)
        set_property (SOURCE ${framework_sources} DIRECTORY "${directory}" APPEND PROPERTY COMPILE_OPTIONS -Wno-error)
    endif()

    get_property (subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)

    foreach (subdirectory IN LISTS subdirectories)
        qor_warnings_as_errors_below ("${subdirectory}")
    endforeach()
endfunction()

if (QOR_WARNINGS_AS_ERRORS)
    qor_warnings_as_errors_below ("${CMAKE_SOURCE_DIR}")
endif()
