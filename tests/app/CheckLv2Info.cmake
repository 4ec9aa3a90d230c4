# Run with -DBUNDLE=<the .lv2 folder> -DURI=<the plug-in's URI>: lv2info, given
# only that bundle, must find the plug-in and describe it with its ports and
# the parameters a host automates.
set (ENV{LV2_PATH} "${BUNDLE}")
execute_process (COMMAND lv2info "${URI}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)

if (NOT status EQUAL 0)
    message (FATAL_ERROR "lv2info failed (${status}):\n${out}\n${err}")
endif()

foreach (expected "Name:[ \t]*Lumivor" "Class:" "Binary:.*Lumivor" "slotAknob1" "slotDknob18")
    if (NOT out MATCHES "${expected}")
        message (FATAL_ERROR "lv2info does not show '${expected}':\n${out}")
    endif()
endforeach()

if (err MATCHES "error|ERROR")
    message (FATAL_ERROR "lv2info reported problems:\n${err}")
endif()

message (STATUS "lv2info:\n${out}")
