# Every program of ours carries the project version as a version resource (section ".np_version"),
# as a Windows program carries its version resource: the program's file says what it is.
set(NP_VERSION_MINOR 0)
set(NP_VERSION_PATCH 0)
set(NP_VERSION_TWEAK 0)
if(DEFINED PROJECT_VERSION_MINOR AND NOT PROJECT_VERSION_MINOR STREQUAL "")
  set(NP_VERSION_MINOR ${PROJECT_VERSION_MINOR})
endif()
if(DEFINED PROJECT_VERSION_PATCH AND NOT PROJECT_VERSION_PATCH STREQUAL "")
  set(NP_VERSION_PATCH ${PROJECT_VERSION_PATCH})
endif()
if(DEFINED PROJECT_VERSION_TWEAK AND NOT PROJECT_VERSION_TWEAK STREQUAL "")
  set(NP_VERSION_TWEAK ${PROJECT_VERSION_TWEAK})
endif()
set(NP_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${NP_VERSION_MINOR}.${NP_VERSION_PATCH}.${NP_VERSION_TWEAK}")
set(NP_VERSION_STAMP_SOURCE ${CMAKE_BINARY_DIR}/generated/VersionStamp.cpp)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VersionStamp.cpp.in ${NP_VERSION_STAMP_SOURCE} @ONLY)

# np_version_stamp(<executable>): writes the version resource into the program.
function(np_version_stamp target)
  target_sources(${target} PRIVATE ${NP_VERSION_STAMP_SOURCE})
endfunction()
