# Round trips of the four save records between the runtime's BinaryFormatter
# (the reference, run on Mono) and our own reader and writer:
#   1. the C# program writes each case, and "tarnhold-tool save dump" must
#      read exactly the case's content;
#   2. "tarnhold-tool save write" writes the case's content over a copy of
#      the C# program's file, and the C# program must read it back equal
#      (a newer build's record with the members our build does not know);
#   3. for cases whose lists are built from their values, both files must be
#      the same bytes.
#
# cmake -DMONO=... -DMCS=... -DTOOL=... -DSOURCE=SaveReference.cs -DWORK=dir -P RoundTrip.cmake
foreach(var MONO MCS)
  if(NOT ${var} OR NOT EXISTS "${${var}}")
    message(FATAL_ERROR "save round trip: '${var}' not found (${${var}}); "
                        "install mono-runtime and mono-mcs (scripts/install-deps) and configure again")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(exe "${WORK}/Tarnhold.exe")  # the library our writer names is "Tarnhold, Version=0.0.0.0"
execute_process(COMMAND "${MCS}" -nologo -warnaserror -out:${exe} "${SOURCE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "save round trip: mcs failed:\n${out}")
endif()

execute_process(COMMAND "${MONO}" "${exe}" cases RESULT_VARIABLE rc OUTPUT_VARIABLE cases ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR cases STREQUAL "")
  message(FATAL_ERROR "save round trip: listing the cases failed:\n${err}")
endif()
string(REPLACE "\n" ";" cases "${cases}")

set(failures "")
set(count 0)
foreach(line IN LISTS cases)
  if(line STREQUAL "")
    continue()
  endif()
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 kind)
  list(GET fields 2 sameBytes)
  math(EXPR count "${count} + 1")
  set(mono "${WORK}/${name}.mono.gd")
  set(ours "${WORK}/${name}.ours.gd")
  set(json "${WORK}/${name}.json")

  # 1. Mono writes, we read.
  execute_process(COMMAND "${MONO}" "${exe}" write ${name} "${mono}" "${json}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(APPEND failures "${name}: Mono could not write the case: ${err}")
    continue()
  endif()
  file(READ "${json}" expected)
  execute_process(COMMAND "${TOOL}" save dump "${mono}" RESULT_VARIABLE rc OUTPUT_VARIABLE dumped ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(APPEND failures "${name}: our reader rejects Mono's file: ${err}")
  else()
    string(JSON equal ERROR_VARIABLE jsonError EQUAL "${expected}" "${dumped}")
    if(NOT equal)
      string(REGEX REPLACE "[ \n]+" " " dumped "${dumped}")
      list(APPEND failures "${name}: our reader read ${dumped} from Mono's file, expected ${expected}")
    endif()
  endif()

  # 2. We write, over a copy of Mono's file as the game saves over the file it
  #    read, and Mono reads: members our build does not know survive.
  file(COPY_FILE "${mono}" "${ours}")
  execute_process(COMMAND "${TOOL}" save write ${kind} "${ours}" "@${json}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(APPEND failures "${name}: our writer failed: ${err}")
    continue()
  endif()
  execute_process(COMMAND "${MONO}" "${exe}" check ${name} "${ours}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(APPEND failures "${name}: Mono does not read our file back equal: ${out}${err}")
  endif()

  # 3. The same bytes where Mono writes the same record sequence.
  if(sameBytes)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${mono}" "${ours}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      list(APPEND failures "${name}: our file differs from Mono's (compare ${mono} and ${ours})")
    endif()
  endif()
endforeach()

list(LENGTH failures failed)
if(failed GREATER 0)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "save round trip: ${failed} problem(s) in ${count} cases:\n  ${text}")
endif()
message(STATUS "save round trip: ${count} cases passed in both directions")
