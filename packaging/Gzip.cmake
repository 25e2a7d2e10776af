# cmake -DGZIP=gzip -DIN=FILE -DOUT=FILE.gz -P Gzip.cmake
# Compresses a file as Debian wants its documentation and manual pages:
# gzip at its best, without the name and time stamp, so that the same text
# always gives the same bytes.
execute_process(COMMAND "${GZIP}" -9n -c "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "gzip -9n ${IN}: ${result}")
endif()
