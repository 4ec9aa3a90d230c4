# Run with -DBUNDLE=<the .lv2 folder> -DURI=<the plug-in's URI>: lv2info, given
# only the folder that holds the bundle, must find the plug-in and describe it
# with its binary, its editor and its stereo output; the bundle must declare
# the 72 knob parameters a host automates, from "slotAknob1" to "slotDknob18".
get_filename_component (folder "${BUNDLE}" DIRECTORY)
set (ENV{LV2_PATH} "${folder}")
execute_process (COMMAND lv2info "${URI}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)

if (NOT status EQUAL 0 OR out MATCHES "Plugin not found")
    message (FATAL_ERROR "lv2info failed (${status}):\n${out}\n${err}")
endif()

if (err MATCHES "error")
    message (FATAL_ERROR "lv2info reported problems:\n${err}")
endif()

foreach (expected "Name:[ \t]*Lumivor" "Binary:[^\n]*Lumivor[.]lv2/libLumivor[.]so" "ui#X11UI"
                  "Symbol:[ \t]*audio_out_1" "Symbol:[ \t]*audio_out_2" "Author Homepage:[ \t]*https://")
    if (NOT out MATCHES "${expected}")
        message (FATAL_ERROR "lv2info does not show '${expected}':\n${out}")
    endif()
endforeach()

file (READ "${BUNDLE}/dsp.ttl" dsp)
string (REGEX MATCHALL "a lv2:Parameter" parameters "${dsp}")
list (LENGTH parameters count)

if (NOT count EQUAL 72 OR NOT dsp MATCHES "rdfs:label \"slotAknob1\"" OR NOT dsp MATCHES "rdfs:label \"slotDknob18\"")
    message (FATAL_ERROR "the bundle declares ${count} parameters, not the 72 knobs")
endif()

# A host lists each preset by its label: a blank one is an empty menu item.
file (READ "${BUNDLE}/manifest.ttl" manifest)

if (NOT manifest MATCHES "a pset:Preset" OR manifest MATCHES "rdfs:label \"[ \t]*\"")
    message (FATAL_ERROR "the bundle's presets are missing or one has a blank label:\n${manifest}")
endif()

message (STATUS "lv2info:\n${out}")
