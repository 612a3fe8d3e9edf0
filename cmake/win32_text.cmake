# cmake -DIN=FILE -DOUT=FILE [-DVERSION=X.Y.Z] -P win32_text.cmake
# Copies IN to OUT with CR LF line ends, as Notepad shows a text file and as
# cmd reads a batch file; each @VERSION@ in it becomes VERSION.
# (The policies of 3.16 read "@VERSION@" below as it stands.)
cmake_minimum_required(VERSION 3.16)
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(DEFINED VERSION)
  string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
endif()
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${OUT} "${text}")
