# cmake -DIN=file -DOUT=file.cpp -DSYM=name -P Embed.cmake
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" body "${body}")
file(WRITE "${OUT}" "// Generated from ${IN}; do not edit.\n"
  "extern const unsigned char ${SYM}[];\nextern const unsigned long ${SYM}_size;\n"
  "const unsigned char ${SYM}[] = {\n${body}0x00};\nconst unsigned long ${SYM}_size = ${size};\n")
