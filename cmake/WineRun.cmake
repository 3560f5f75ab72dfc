# Programs of the Windows build with Qt run under wine (tests through ctest, build steps):
# in the build folder's wine prefix, quietly, with the Qt DLLs and the compiler's runtime DLLs
# on wine's search path, and QtTest's output on standard error (wine gives a program without
# a console no other place to write it). wine-start.sh starts again, once, a program of the
# build that wine could not start.
if(NOT DEFINED ZOVA_WINEPREFIX)
  set(ZOVA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
endif()
find_program(ZOVA_WINE NAMES wine wine64 REQUIRED)

get_target_property(zova_qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT zova_qt_core_dll)
  get_target_property(zova_qt_core_dll Qt6::Core LOCATION)
endif()
get_filename_component(zova_qt_bin "${zova_qt_core_dll}" DIRECTORY)
set(zova_wine_path "Z:${zova_qt_bin}")
# Wine's search path is separated by ";", which a CMake list would split: the runner is a
# small script of the build folder.
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(found "${found}" REALPATH)
  get_filename_component(folder "${found}" DIRECTORY)
  string(APPEND zova_wine_path ";Z:${folder}")
endforeach()

set(ZOVA_WINE_START ${CMAKE_CURRENT_LIST_DIR}/wine-start.sh)
set(ZOVA_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
file(CONFIGURE OUTPUT ${ZOVA_WINE_RUN} CONTENT [[#!/bin/sh
# Runs a program of this build under wine (made by cmake/WineRun.cmake).
export WINEPREFIX="${WINEPREFIX:-@ZOVA_WINEPREFIX@}" WINEDEBUG="${WINEDEBUG:--all}"
export WINEPATH="@zova_wine_path@${WINEPATH:+;$WINEPATH}" WINEQT_FORCE_STDERR_LOGGING=1
exec "@ZOVA_WINE_START@" "@ZOVA_WINE@" "$@"
]] @ONLY)
file(CHMOD ${ZOVA_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZOVA_WINE_RUN})
