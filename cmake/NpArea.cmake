# Helpers shared by the areas' CMakeLists.txt.
#
#   np_library(<target> [DIR <dir>] [RECURSE] [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#     A static library from the .cpp/.c files of DIR (default: the current folder). Files under a
#     tests/ folder and files ending in Main.cpp (executable entry points) are left out. Without
#     sources it becomes an INTERFACE library so headers-only areas link the same way.
#
#   np_tests(<target> LABEL <label> [DIR <dir>] [DEPS <targets...>])
#     A GoogleTest executable <target>_tests from DIR/tests/*.cpp, registered with CTest and
#     labelled <label>. Tests find the shared drawings through NP_TEST_DATA_DIR and our own
#     samples through NP_SAMPLES_DIR.

# The shared drawings sit beside the checkout (../shared/data); a clone elsewhere names them through the
# environment variable of the same name. Tests that need them skip with a message when they are missing.
if(DEFINED ENV{NP_TEST_DATA_DIR})
  set(np_default_data "$ENV{NP_TEST_DATA_DIR}")
else()
  get_filename_component(np_default_data "${CMAKE_SOURCE_DIR}/../shared/data" ABSOLUTE)
endif()
set(NP_TEST_DATA_DIR "${np_default_data}" CACHE PATH "Folder of the shared test drawings")

function(np_library target)
  cmake_parse_arguments(A "RECURSE" "DIR" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  elseif(NOT IS_ABSOLUTE ${A_DIR})
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR})
  endif()
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
  endif()
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  list(FILTER srcs EXCLUDE REGEX "Main\\.cpp$")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${A_DEPS} ${A_PRIVATE_DEPS})
  endif()
endfunction()

function(np_tests target)
  cmake_parse_arguments(A "" "DIR;LABEL" "DEPS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  elseif(NOT IS_ABSOLUTE ${A_DIR})
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target}_tests ${srcs})
  target_link_libraries(${target}_tests PRIVATE ${target} ${A_DEPS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target}_tests PRIVATE
      NP_TEST_DATA_DIR="${NP_TEST_DATA_DIR}"
      NP_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples"
      NP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${target}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${target}_tests
      PROPERTIES LABELS ${A_LABEL}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60)
endfunction()
