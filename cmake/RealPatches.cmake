# The real patch files that the tests, the benchmarks, the fuzzers' seeds and
# the driving scripts read where they lie (they are never copied into the
# build). One setting names the folder; by default the one beside the project,
# or QOR_REALPATCHES_DIR from the environment when it is set there.
if (DEFINED ENV{QOR_REALPATCHES_DIR})
    set (qor_realpatches_default "$ENV{QOR_REALPATCHES_DIR}")
else()
    set (qor_realpatches_default "${CMAKE_SOURCE_DIR}/../shared/realpatches")
endif()
set (QOR_REALPATCHES_DIR "${qor_realpatches_default}" CACHE PATH
     "Folder of the real .pch patch files the tests, benchmarks and fuzzers read")
get_filename_component (QOR_REALPATCHES_DIR "${QOR_REALPATCHES_DIR}" ABSOLUTE)

# Said now rather than by the first test that opens one of them, an hour into
# the run. The files the driving scripts name are checked with the folder.
if (QOR_BUILD_TESTS OR QOR_BUILD_BENCHMARKS OR QOR_BUILD_FUZZERS)
    set (qor_named_patches
         nordmicromodular/4pete.pch
         "nordmicromodular/Flute Lead.pch"
         nord-modular-book/Arp2600.pch
         nord-modular-book/Arp2600Basic.pch
         nord-modular-book/CS40M.pch
         nord-modular-book/EchoDrop.pch
         nord-modular-book/Juno6.pch
         nord-modular-book/SH101.pch)
    set (qor_missing "")
    if (NOT IS_DIRECTORY "${QOR_REALPATCHES_DIR}")
        set (qor_missing "the folder itself")
    else()
        file (GLOB_RECURSE qor_found_patches "${QOR_REALPATCHES_DIR}/*.pch")
        if (NOT qor_found_patches)
            set (qor_missing "any .pch file")
        endif()
        foreach (patch IN LISTS qor_named_patches)
            if (NOT EXISTS "${QOR_REALPATCHES_DIR}/${patch}")
                list (APPEND qor_missing "${patch}")
            endif()
        endforeach()
    endif()
    if (qor_missing)
        list (JOIN qor_missing ", " qor_missing_text)
        message (FATAL_ERROR
                 "The tests, benchmarks and fuzzers read real patch files from\n"
                 "  ${QOR_REALPATCHES_DIR}\n"
                 "which lacks: ${qor_missing_text}.\n"
                 "Point to the folder that holds them with -DQOR_REALPATCHES_DIR=FOLDER "
                 "(or the environment variable of that name), or configure with "
                 "-DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCHMARKS=OFF to build without them.")
    endif()
endif()
