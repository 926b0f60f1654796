# Fails when a file of a layer includes a header of a layer it does not stand
# on. Run as a script:
#   cmake -DSOURCE_DIR=<src> -DRULES=<rules.cmake> -P IncludeCheck.cmake
# RULES sets VARNEL_INCLUDE_LAYERS (folders under SOURCE_DIR: "common",
# "platform/files") and, for each, VARNEL_INCLUDES_<layer>: the layers its
# files may include. A file belongs to the deepest layer holding it; an
# include "a/b/c.h" names the deepest layer it lies in, and is allowed when
# that layer or one holding it is allowed. Includes of no layer are not ours.
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR RULES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "IncludeCheck.cmake: -D${var}=... is missing")
  endif()
endforeach()
include(${RULES})

# The deepest layer that holds `path` (a path relative to SOURCE_DIR), or "".
function(layer_of path out)
  set(found "")
  foreach(layer ${VARNEL_INCLUDE_LAYERS})
    string(LENGTH "${layer}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    string(LENGTH "${found}" found_length)
    if(head STREQUAL "${layer}/" AND length GREATER found_length)
      set(found ${layer})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(faults "")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp
     ${SOURCE_DIR}/*.c)
list(SORT files)
foreach(file ${files})
  layer_of("${file}" layer)
  if(NOT layer)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
    layer_of("${included}" target)
    if(NOT target)
      continue()
    endif()
    # The layer itself or one holding it ("platform" for "platform/files").
    set(ok FALSE)
    set(candidate ${target})
    while(candidate)
      if(candidate IN_LIST VARNEL_INCLUDES_${layer})
        set(ok TRUE)
        break()
      endif()
      get_filename_component(candidate "${candidate}" DIRECTORY)
    endwhile()
    if(NOT ok)
      set(below ${VARNEL_INCLUDES_${layer}})
      list(REMOVE_ITEM below ${layer})
      string(REPLACE ";" ", " below "${below}")
      if(NOT below)
        set(below "nothing")
      endif()
      string(APPEND faults "\n  ${SOURCE_DIR}/${file} includes \"${included}\" of the layer ${target}: "
                           "${layer} stands on ${below}")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "A layer includes a layer above or beside it (the order is in "
                      "src/CMakeLists.txt and src/platform/CMakeLists.txt):${faults}\n"
                      "Move the code to the layer where it belongs, or the header it needs "
                      "down to a layer below.")
endif()
