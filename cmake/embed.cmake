# Turns a binary file into a C++ array (the window icon built into the program).
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR count "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE ${OUT} "#include <cstddef>\nextern const unsigned char mireldon_icon_ico[] = {${body}};\nextern const std::size_t mireldon_icon_ico_size = ${count};\n")
