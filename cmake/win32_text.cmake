# cmake -DIN=FILE -DOUT=FILE -P win32_text.cmake
# Copies IN to OUT with CR LF line ends, as Notepad shows a text file and as
# cmd reads a batch file.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${OUT} "${text}")
