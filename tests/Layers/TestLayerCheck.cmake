cmake_minimum_required(VERSION 3.25)

# Each case writes one file into a fresh tree, runs the check and compares its verdict.
#   case name | file | its text | expected: "pass" or a text the failure must contain
set(rules "Platform:\nEngine: Platform\nCoordinator: Engine Platform\nUI: Coordinator Engine Platform\n")
set(cases
  "allowed include|Engine/Store.cpp|#include \"Platform/Foundation/Log.h\"\n|pass"
  "own layer|Engine/Store.cpp|#include \"Engine/Other.h\"\n|pass"
  "folder that is no layer|Engine/Store.cpp|#include \"Fakes/FakeClock.h\"\n#include <QString>\n|pass"
  "upward include in a source|Engine/Store.cpp|// a\n#include \"Engine/Store.h\"\n#include \"Coordinator/DictationCoordinator.h\"\n|src/Engine/Store.cpp:3: #include \"Coordinator/DictationCoordinator.h\": the Engine layer may not include Coordinator"
  "upward include in a header|Engine/Sub/Store.h|#pragma once\n\n#include \"UI/Theme.h\"\n|src/Engine/Sub/Store.h:3: #include \"UI/Theme.h\": the Engine layer may not include UI"
  "spaced directive|Coordinator/Run.cpp|  #  include \"UI/Theme.h\"\n|src/Coordinator/Run.cpp:1:"
  "lowest layer includes nothing else|Platform/Log.cpp|#include \"Engine/Mode.h\"\n|the Platform layer may not include Engine (Platform uses no other layer)"
  "second of two includes of one layer|UI/View.cpp|#include \"Engine/Mode.h\"\n\n#include \"Platform/Log.h\"\n|pass")

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 text)
  list(GET fields 3 expected)
  string(REPLACE "\\n" "\n" text "${text}")
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(WRITE "${WORK_DIR}/rules.txt" "${rules}")
  file(WRITE "${WORK_DIR}/src/${file}" "${text}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DRULES=${WORK_DIR}/rules.txt -DSOURCE_DIR=${WORK_DIR}/src -P "${CHECK}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "pass")
    if(NOT result EQUAL 0)
      message("FAIL ${name}: the check refused an allowed tree:\n${out}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${out}" "${expected}" found)
    if(result EQUAL 0 OR found EQUAL -1)
      message("FAIL ${name}: expected a failure naming \"${expected}\", got (${result}):\n${out}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
