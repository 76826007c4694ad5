# Renders a manual page as plain text with CR LF line ends, for the Windows
# zip, where no man reader is at hand.
# Use: cmake -DMANDOC=<mandoc> -DPAGE=<page.1> -DOUT=<page.txt> -P render_manual.cmake
execute_process(COMMAND ${MANDOC} -T ascii ${PAGE} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "mandoc could not render ${PAGE}")
endif()
# Bold and underline are overstruck: a character, a backspace, a character.
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
