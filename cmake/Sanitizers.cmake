# Applies QOR_SANITIZE to every target compiled after this point, JUCE included,
# so that no object is built half with and half without a sanitizer.
if (NOT CMAKE_CXX_COMPILER_ID)
    message (FATAL_ERROR "Sanitizers.cmake must be included after project()")
endif()

if (QOR_SANITIZE)
    set (QOR_SANITIZE_FLAGS -fsanitize=${QOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_compile_options (${QOR_SANITIZE_FLAGS})
    add_link_options (${QOR_SANITIZE_FLAGS})
endif()
