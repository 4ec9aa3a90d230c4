# The plug-in formats and the standalone program, tested from outside.
# Included by this folder's CMakeLists.txt.

# Under the display of an Xvfb server of their own (scripts/xvfb.sh).
set (QOR_XVFB_RUN bash ${CMAKE_SOURCE_DIR}/scripts/xvfb.sh)
set (QOR_FORMATS_OUTPUT_DIR "${CMAKE_BINARY_DIR}/out")

# Hosting: a host of our own loads the built VST3 and LV2 plug-ins through
# JUCE's hosting of those formats, and links nothing of the project: all it
# knows of the plug-in is what a host can see. Hosting is compiled into this
# program alone (the plug-in never hosts): the framework's audio processors
# module is compiled once more here, with VST3 and LV2 hosting, and every
# other module is the shared framework target's. The module's own objects
# come before that library on the link line, so the library's copy of the
# module is never linked in (it would clash at link time if it were).
set (QOR_JUCE_PROCESSORS_DIR "${JUCE_MODULES_DIR}/juce_audio_processors")
add_executable (qor_hosting_tests HostingTests.cpp HostedBoxPlacementTests.cpp
    "${QOR_JUCE_PROCESSORS_DIR}/juce_audio_processors.cpp"
    "${QOR_JUCE_PROCESSORS_DIR}/juce_audio_processors_lv2_libs.cpp")
qor_standalone_program (qor_hosting_tests)
target_link_libraries (qor_hosting_tests PRIVATE qor::juce GTest::gtest)
target_compile_definitions (qor_hosting_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    QOR_VST3_BUNDLE="$<TARGET_GENEX_EVAL:Lumivor_VST3,$<TARGET_PROPERTY:Lumivor_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    QOR_LV2_BUNDLE="$<TARGET_GENEX_EVAL:Lumivor_LV2,$<TARGET_PROPERTY:Lumivor_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
    QOR_LV2_URI="https://lumivor.invalid/plugins/lumivor"
    QOR_HOSTING_OUTPUT_DIR="${QOR_FORMATS_OUTPUT_DIR}"
    QOR_REALPATCH="${QOR_REALPATCHES_DIR}/nordmicromodular/4pete.pch")
add_dependencies (qor_hosting_tests Lumivor_VST3 Lumivor_LV2)
# The framework's LV2 hosting (its copy of the LV2 libraries among it) calls
# C functions through pointers of another function type, which clang's check
# of indirect calls reports; the check stays on for everything else, the
# plug-ins hosted here included.
if (QOR_SANITIZE MATCHES "undefined" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options (qor_hosting_tests PRIVATE -fno-sanitize=function)
endif()
add_test (NAME Formats.Hosting COMMAND ${QOR_XVFB_RUN} $<TARGET_FILE:qor_hosting_tests>)

# The LV2 bundle as the LV2 tools see it.
add_test (NAME Formats.LV2Info
          COMMAND ${CMAKE_COMMAND}
                  -DBUNDLE=$<TARGET_GENEX_EVAL:Lumivor_LV2,$<TARGET_PROPERTY:Lumivor_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>
                  -DURI=https://lumivor.invalid/plugins/lumivor
                  -P ${CMAKE_CURRENT_SOURCE_DIR}/CheckLv2Info.cmake)

# The standalone program, run for real with the simulated instrument.
# What it tells of kept patches is read from the screen, and the kept files
# are held against its model's patches with the simulator's comparison.
add_executable (qor_program_tests ProgramTests.cpp ProgramQuitTests.cpp ProgramSettingsTests.cpp ProgramRun.cpp WindowManagerClose.cpp
                KeptPatchesSeen.cpp RandomWindowScreen.cpp ScreenCheck.cpp)
qor_standalone_program (qor_program_tests)
target_link_libraries (qor_program_tests PRIVATE qor_test_main qor::catalogue qor::instrument_sim qor_project_patches X11)
target_compile_definitions (qor_program_tests PRIVATE QOR_STANDALONE_PROGRAM="$<TARGET_FILE:Lumivor_Standalone>")
add_dependencies (qor_program_tests Lumivor_Standalone)
# Three parts, each with a display of its own, so that on a machine of few
# cores the longest of them, not all of them one after another, is what the
# run waits for at its end; the last takes every suite the first two don't.
foreach (part IN ITEMS "Program|ProgramTest.*:Displays/*:AfterMilliseconds/*"
                       "ProgramQuit|ProgramQuit.*"
                       "ProgramSignalsAndSettings|-ProgramTest.*:Displays/*:AfterMilliseconds/*:ProgramQuit.*")
    string (REPLACE "|" ";" part "${part}")
    list (GET part 0 name)
    list (GET part 1 filter)
    add_test (NAME Formats.${name} COMMAND ${QOR_XVFB_RUN} $<TARGET_FILE:qor_program_tests> --gtest_filter=${filter})
endforeach()

# Its endings: what may end it, and a quit that waits for the link's thread.
add_executable (qor_program_ending_tests ProgramEndingTests.cpp ProgramRun.cpp WindowManagerClose.cpp KeptPatchesSeen.cpp RandomWindowScreen.cpp
                ScreenCheck.cpp)
qor_standalone_program (qor_program_ending_tests)
target_link_libraries (qor_program_ending_tests PRIVATE qor_test_main qor::catalogue qor::instrument_sim qor_project_patches X11)
target_compile_definitions (qor_program_ending_tests PRIVATE QOR_STANDALONE_PROGRAM="$<TARGET_FILE:Lumivor_Standalone>")
add_dependencies (qor_program_ending_tests Lumivor_Standalone)
add_test (NAME Formats.ProgramEndings COMMAND ${QOR_XVFB_RUN} $<TARGET_FILE:qor_program_ending_tests>)
set_tests_properties (Formats.ProgramEndings PROPERTIES TIMEOUT 900)

# The program worked from outside with the real mouse and keys of a display of
# its own; the screenshots of its steps stay in out/drive-window of the build.
add_test (NAME Formats.DrivenThroughItsWindow
          COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/drive-window.sh $<TARGET_FILE:Lumivor_Standalone>
                  ${CMAKE_BINARY_DIR}/out/drive-window)
# The same while the instrument misbehaves (silent, unplugged, replies lost,
# damaged or late, floods of reports, stray frames) and while the program is
# quit during a connect, an upload and a held-back send; out/drive-faults.
add_test (NAME Formats.SurvivesTheInstrumentsFaults
          COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/drive-faults.sh $<TARGET_FILE:Lumivor_Standalone>
                  ${CMAKE_BINARY_DIR}/out/drive-faults)
# The finished program driven through its window from start to restart: four
# real patches opened, edited by mouse and keys, stored, loaded and saved; the
# screenshots of its steps stay in out/acceptance of the build.
add_test (NAME Formats.Acceptance
          COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/acceptance.sh $<TARGET_FILE:Lumivor_Standalone>
                  ${CMAKE_BINARY_DIR}/out/acceptance)
# The longest tests of the run: with a COST above every other test's (0, or
# what ctest measured last time), a parallel ctest starts them first instead
# of leaving them to run alone at the end.
set_tests_properties (Formats.Hosting Formats.Program Formats.ProgramQuit Formats.ProgramSignalsAndSettings Formats.DrivenThroughItsWindow Formats.SurvivesTheInstrumentsFaults
                      Formats.Acceptance PROPERTIES TIMEOUT ${QOR_SUITE_TIMEOUT} COST 1000)
# The driving scripts read the real patch files from the folder this build names.
set_tests_properties (Formats.DrivenThroughItsWindow Formats.SurvivesTheInstrumentsFaults Formats.Acceptance
                      PROPERTIES ENVIRONMENT "QOR_REALPATCHES_DIR=${QOR_REALPATCHES_DIR}")
# The host unloads plug-ins that each carry the framework, whose singletons
# live until a process ends; the leak check stays on for the program tests,
# whose child processes run the project's own code.
set_tests_properties (Formats.Hosting PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
