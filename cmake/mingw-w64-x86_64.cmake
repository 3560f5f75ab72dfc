# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix);
# the tests run under wine. scripts/build-windows.sh uses this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZOVA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZOVA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOVA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZOVA_MINGW_TRIPLE}-windres)

# Libraries and headers of the target only (zlib: libz-mingw-w64-dev); programs of the
# build machine. Header-only packages of the build machine are found by their own paths.
set(CMAKE_FIND_ROOT_PATH /usr/${ZOVA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs and libraries carry the C and C++ runtimes and the thread library inside, so
# that they run without DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Programs of the build run under wine, in a wine prefix of the build folder, quietly;
# wine-start.sh starts again, once, a program that wine could not start.
find_program(ZOVA_WINE NAMES wine wine64 REQUIRED)
if(NOT DEFINED ZOVA_WINEPREFIX)
  set(ZOVA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${ZOVA_WINEPREFIX} WINEDEBUG=-all
    ${CMAKE_CURRENT_LIST_DIR}/wine-start.sh ${ZOVA_WINE})


# zlib built in (libz.a), not zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
