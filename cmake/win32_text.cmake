# cmake -DREADME=... -DLICENSE=... -DOUT=DIR -P win32_text.cmake
# Writes DIR/README.txt, the README up to its pointer for contributors, and
# DIR/LICENSE.txt, both with CR LF line ends.
file(READ ${README} readme)
string(FIND "${readme}" "\n## Contributing" cut)
if(cut GREATER -1)
  string(SUBSTRING "${readme}" 0 ${cut} readme)
  string(APPEND readme "\n")
endif()
file(READ ${LICENSE} license)
foreach(name readme license)
  string(REPLACE "\r\n" "\n" text "${${name}}")
  string(REPLACE "\n" "\r\n" text "${text}")
  string(TOUPPER ${name} upper)
  file(WRITE ${OUT}/${upper}.txt "${text}")
endforeach()
