# cmake -DGZIP=gzip -DOUT=DIR -DFILES=A,B -P gzip_docs.cmake
# Writes DIR/NAME.gz for each file, at gzip's highest level and without the
# name and time stamp, so that the package does not change between builds.
string(REPLACE "," ";" files "${FILES}")
file(MAKE_DIRECTORY ${OUT})
foreach(f IN LISTS files)
  get_filename_component(name ${f} NAME)
  execute_process(COMMAND ${GZIP} -9nc ${f} OUTPUT_FILE ${OUT}/${name}.gz RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${f}: ${rc}")
  endif()
endforeach()
