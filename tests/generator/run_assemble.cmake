# Runs zova-assemble once and checks its exit status, its standard output and its errors.
#   TOOL          the zova-assemble executable
#   EMULATOR      (optional) the command that runs it, its words separated by "|" (wine)
#   ARGS          its arguments, separated by "|"
#   EXPECT_RC     the expected exit status
#   EXPECTED_UTF8 (optional) file whose text, converted to GBK, standard output must equal byte for byte
#   STDERR_MATCH  (optional) regular expression that standard error must match
#   WORK          a scratch file prefix
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${TOOL} ${args}
  OUTPUT_FILE ${WORK}.out
  ERROR_VARIABLE err
  RESULT_VARIABLE rc)
if(NOT rc STREQUAL EXPECT_RC)
  message(FATAL_ERROR "exit status ${rc}, expected ${EXPECT_RC}; standard error:\n${err}")
endif()
if(DEFINED STDERR_MATCH AND NOT err MATCHES "${STDERR_MATCH}")
  message(FATAL_ERROR "standard error does not match '${STDERR_MATCH}':\n${err}")
endif()
if(DEFINED EXPECTED_UTF8)
  # The expected text is kept readable in UTF-8; the system's iconv makes the GBK bytes.
  execute_process(COMMAND iconv -f UTF-8 -t GBK ${EXPECTED_UTF8}
    OUTPUT_FILE ${WORK}.expected RESULT_VARIABLE conv)
  if(NOT conv EQUAL 0)
    message(FATAL_ERROR "iconv could not convert ${EXPECTED_UTF8}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}.out ${WORK}.expected RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    file(READ ${WORK}.out got HEX)
    file(READ ${WORK}.expected want HEX)
    message(FATAL_ERROR "standard output differs from ${EXPECTED_UTF8}\n got: ${got}\nwant: ${want}")
  endif()
else()
  file(SIZE ${WORK}.out size)
  if(EXPECT_RC STREQUAL "2" AND NOT size EQUAL 0)
    message(FATAL_ERROR "a failed run wrote ${size} bytes to standard output")
  endif()
endif()
