# The render tool on a damaged drawing: without --recover it prints the kit's error (with the line of
# the fault) and exits 1, never aborting; with --recover it renders what the file holds.
#   cmake -DTOOL=<kit_render_tool> -DDRAWING=<a DXF> -DWORK=<scratch folder> -P RenderToolTest.cmake
file(MAKE_DIRECTORY "${WORK}")
file(READ "${DRAWING}" text)
# Stray groups after the first section's ENDSEC.
string(FIND "${text}" "ENDSEC" at)
math(EXPR at "${at} + 7")
string(SUBSTRING "${text}" 0 ${at} head)
string(SUBSTRING "${text}" ${at} -1 tail)
file(WRITE "${WORK}/damaged.dxf" "${head}999\nstray\n  8\n0\n${tail}")
file(REMOVE "${WORK}/out.png")

execute_process(COMMAND "${TOOL}" "${WORK}/damaged.dxf" "${WORK}/out.png" 200 150
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "strict read: exit ${rc}, expected 1: ${err}")
endif()
if(err MATCHES "terminate called" OR NOT err MATCHES "line [0-9]+: expected SECTION or EOF after ENDSEC")
  message(FATAL_ERROR "strict read does not print the kit's error: ${err}")
endif()

execute_process(COMMAND "${TOOL}" "${WORK}/damaged.dxf" "${WORK}/out.png" 200 150 --recover
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/out.png")
  message(FATAL_ERROR "recovering read: exit ${rc}: ${err}")
endif()
if(NOT err MATCHES "repaired: line [0-9]+: 2 stray group")
  message(FATAL_ERROR "the repair is not listed: ${err}")
endif()
# The tool ends without freeing the drawing once its picture is written: the file is whole, up to the
# PNG's closing chunk, and what it printed arrived.
file(READ "${WORK}/out.png" png HEX)
string(LENGTH "${png}" length)
math(EXPR tail "${length} - 24")
string(SUBSTRING "${png}" ${tail} 24 ending)
if(NOT png MATCHES "^89504e470d0a1a0a" OR NOT ending STREQUAL "0000000049454e44ae426082")
  message(FATAL_ERROR "the picture is not a whole PNG file")
endif()
if(NOT err MATCHES "recovered .*: [0-9]+ repairs")
  message(FATAL_ERROR "the closing line is missing: ${err}")
endif()

# A picture that cannot be written is the tool's failure.
execute_process(COMMAND "${TOOL}" "${WORK}/damaged.dxf" "${WORK}/no-such-folder/out.png" 200 150 --recover
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "cannot render")
  message(FATAL_ERROR "an unwritable picture: exit ${rc}: ${err}")
endif()

execute_process(COMMAND "${TOOL}" "${WORK}/missing.dxf" "${WORK}/out.png" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR err MATCHES "terminate called")
  message(FATAL_ERROR "a missing file: exit ${rc}: ${err}")
endif()

# A vector file the disk has no room for (the file size limit stands for a full disk) is the tool's
# failure, and what was written of it is not left behind.
foreach(ext pdf svg)
  file(REMOVE "${WORK}/full.${ext}")
  execute_process(COMMAND sh -c "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"" "${TOOL}" "${WORK}/damaged.dxf"
                          "${WORK}/full.${ext}" 200 150 --recover
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "cannot render")
    message(FATAL_ERROR "a ${ext} file cut short: exit ${rc}: ${err}")
  endif()
  if(EXISTS "${WORK}/full.${ext}")
    message(FATAL_ERROR "a ${ext} file cut short is left behind")
  endif()
endforeach()

# A drawing over the 2 GiB a read takes (sparse: it costs no disk) is refused by its limit, not as
# memory run out; a picture over the bitmap's side limit is refused by that limit, not as a write error.
file(REMOVE "${WORK}/huge.dxf")
file(WRITE "${WORK}/huge.dxf" "0\nSECTION\n")
execute_process(COMMAND truncate -s 2147483649 "${WORK}/huge.dxf")
execute_process(COMMAND "${TOOL}" "${WORK}/huge.dxf" "${WORK}/out.png" RESULT_VARIABLE rc ERROR_VARIABLE err)
file(REMOVE "${WORK}/huge.dxf")
if(NOT rc EQUAL 1 OR NOT err MATCHES "over the limit of 2147483648 bytes" OR err MATCHES "[Oo]ut of memory")
  message(FATAL_ERROR "a drawing over 2 GiB: exit ${rc}: ${err}")
endif()
execute_process(COMMAND "${TOOL}" "${WORK}/damaged.dxf" "${WORK}/wide.png" 40000 100 --recover
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "picture size 40000x100 is over the limit" OR err MATCHES "write error")
  message(FATAL_ERROR "a picture too large: exit ${rc}: ${err}")
endif()
