# Run with -DDEFINITIONS_FILE=...: the file holds, one per line, a target's name,
# whether it must define JUCE_STANDALONE_APPLICATION (1) or must not (0), and
# its compile definitions. The shared framework target must leave the
# definition to the programs, which each need it once.
file (STRINGS "${DEFINITIONS_FILE}" lines)

foreach (line IN LISTS lines)
    string (REPLACE "|" ";" fields "${line}")
    list (GET fields 0 target)
    list (GET fields 1 expected)
    list (SUBLIST fields 2 -1 definitions)
    list (FILTER definitions INCLUDE REGEX "^JUCE_STANDALONE_APPLICATION")
    list (LENGTH definitions count)

    if (NOT count EQUAL expected)
        message (FATAL_ERROR "${target} defines JUCE_STANDALONE_APPLICATION ${count} time(s), expected ${expected}")
    endif()
endforeach()

message (STATUS "JUCE_STANDALONE_APPLICATION: defined where programs are built and nowhere else")
