# The areas of the tree, from the top down; scripts/check_layers reads this file too.
#
# A folder includes and links only folders on lines below its own; folders on one line never include
# each other. Only folders that exist are listed. The whole order, as folders arrive:
#   program
#   converter compare
#   viewer            (viewer/panels is part of viewer)
#   measure
#   draw
#   edit
#   view
#   viewrect          (frame recognition; the view opens its window directly)
#   output
#   controls
#   kithost online
#   app
#   ui kit
#   platform
set(NP_AREA_RANKS
    "program"
    "converter compare"
    "viewer"
    "measure"
    "draw"
    "edit"
    "view"
    "viewrect"
    "output"
    "controls"
    "kithost online"
    "app"
    "ui kit"
    "platform")

# Programs of their own over the lowest line: they use only that line, and nothing uses them.
set(NP_AREA_APART broker)

# NP_AREAS: every area from the bottom up, the order in which the build adds them (a folder's
# CMakeLists.txt may ask whether a target of a lower folder exists).
set(NP_AREAS "")
set(np_ranks ${NP_AREA_RANKS})
list(REVERSE np_ranks)
foreach(rank IN LISTS np_ranks)
  string(REPLACE " " ";" rank_areas "${rank}")
  list(APPEND NP_AREAS ${rank_areas})
endforeach()
list(APPEND NP_AREAS ${NP_AREA_APART})
unset(np_ranks)

# A folder with a CMakeLists.txt that has no place in the order would be left out of the build
# without a word: name it.
file(GLOB np_top_lists RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/*/CMakeLists.txt)
foreach(lists IN LISTS np_top_lists)
  get_filename_component(folder ${lists} DIRECTORY)
  if(NOT folder IN_LIST NP_AREAS AND NOT folder STREQUAL "samples")
    message(FATAL_ERROR "${folder}/ has a CMakeLists.txt but no place in NP_AREA_RANKS of "
                        "cmake/NpAreas.cmake: add it on its line of the order written there.")
  endif()
endforeach()
unset(np_top_lists)
