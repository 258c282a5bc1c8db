# brightwing_embed_payloads(<target> NAME <id> WORKER <worker target> CONFIG <json> SCRIPT <ps1>)
# Gives <target> the function np::broker::BuiltInPayloads() with the three payloads inside.
function(brightwing_embed_payloads target)
  cmake_parse_arguments(A "" "NAME;WORKER;CONFIG;SCRIPT" "" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/payloads)
  set(out ${out_dir}/${A_NAME}_payloads.cpp)
  set(generator ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/GeneratePayloads.cmake)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DNAME=${A_NAME} -DOUT_DIR=${out_dir} -DCONFIG=${A_CONFIG} -DSCRIPT=${A_SCRIPT}
            -DWORKER=$<TARGET_FILE:${A_WORKER}> -P ${generator}
    DEPENDS ${A_WORKER} $<TARGET_FILE:${A_WORKER}> ${A_CONFIG} ${A_SCRIPT} ${generator}
    COMMENT "Embedding the ${A_NAME} broker payloads"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
