# cmake -DBIN2RAM=bin2ram -DIN=prog.bin -DOUT=ram.vhd -P bin2ram.cmake
# Runs bin2ram, whose success status is 1, and deletes OUT on any other
# status, so that a failed run is never taken as up to date.
execute_process(COMMAND "${BIN2RAM}" "${IN}" "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 1)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "bin2ram ${IN} ${OUT} exited with ${status}")
endif()
