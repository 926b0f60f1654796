# The include check on a small tree of layers: low < high, and inside low
# base < a, base < b. Run as a script:
#   cmake -DCHECK=<cmake/IncludeCheck.cmake> -DWORK=<scratch folder> -P include_check_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
set(tree ${WORK}/src)
file(WRITE ${WORK}/rules.cmake [[
set(VARNEL_INCLUDE_LAYERS low/base low/a low/b low high)
set(VARNEL_INCLUDES_low/base low/base)
set(VARNEL_INCLUDES_low/a low/a low/base)
set(VARNEL_INCLUDES_low/b low/b low/base)
set(VARNEL_INCLUDES_low low)
set(VARNEL_INCLUDES_high high low)
]])

function(run_check expect_fault out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DRULES=${WORK}/rules.cmake -P ${CHECK}
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_VARIABLE output)
  if(expect_fault AND result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with faults:\n${output}${error}")
  elseif(NOT expect_fault AND NOT result EQUAL 0)
    message(FATAL_ERROR "the check failed a sound tree:\n${output}${error}")
  endif()
  set(${out} "${error}" PARENT_SCOPE)
endfunction()

# Sound: a layer includes itself, the layers below it (a folder of a layer
# below through the layer holding it), headers of no layer, and system ones.
file(WRITE ${tree}/low/base/base.h "#pragma once\n#include <string>\n")
file(WRITE ${tree}/low/a/a.h "#include \"low/base/base.h\"\n#include \"low/a/a2.h\"\n")
file(WRITE ${tree}/low/a/a2.h "#pragma once\n")
file(WRITE ${tree}/high/high.cpp
     "#include \"high/high.h\"\n#include \"low/a/a.h\"\n#include \"ui_form.h\"\n")
file(WRITE ${tree}/high/high.h "#pragma once\n")
run_check(FALSE error)

# An upward include in a header alone, one sideways inside the lower layer,
# one from a folder of the lower layer to the layer holding it; each named.
file(WRITE ${tree}/low/base/up.h "#pragma once\n  #  include \"high/high.h\"  // inline use\n")
file(APPEND ${tree}/low/a/a.h "#include \"low/b/b.h\"\n")
file(WRITE ${tree}/low/b/b.h "#include \"low/other.h\"\n")
run_check(TRUE error)
foreach(fault
    "low/base/up.h includes \"high/high.h\" of the layer high: low/base stands on nothing"
    "low/a/a.h includes \"low/b/b.h\" of the layer low/b: low/a stands on low/base"
    "low/b/b.h includes \"low/other.h\" of the layer low: low/b stands on low/base")
  string(FIND "${error}" "${tree}/${fault}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not reported: ${fault}\nin:\n${error}")
  endif()
endforeach()
string(REGEX MATCHALL "[^\n]* includes \"[^\n]*" faults "${error}")
list(LENGTH faults count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "3 faults expected, ${count} reported:\n${error}")
endif()
file(REMOVE_RECURSE ${WORK})
