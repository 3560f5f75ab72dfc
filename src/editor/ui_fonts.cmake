# The interface fonts built into zova_editor (ui_fonts.h): two faces of the system's CJK
# font collection cut down to printable ASCII and the characters of the string literals
# under src/. Needs Python with fontTools and the two faces; without them the program draws
# from the installed fonts and the build says so. The faces are under the SIL Open Font
# License, whose text ui_fonts_license.txt carries and the install puts beside the program's
# documents.

set(ZOVA_UI_FONT_SANS "Noto Sans CJK SC")
set(ZOVA_UI_FONT_MONO "Noto Sans Mono CJK SC")

# The file and face index of a family's regular face, from fontconfig; else the place
# Debian's fonts-noto-cjk puts the collection.
function(zova_find_face family fallback_index out_file out_index)
  set(file "")
  set(index "")
  find_program(ZOVA_FC_MATCH fc-match)
  if(ZOVA_FC_MATCH)
    execute_process(COMMAND ${ZOVA_FC_MATCH} -f "%{family[0]}|%{file}|%{index}" "${family}:style=Regular"
                    OUTPUT_VARIABLE match RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND match MATCHES "^${family}\\|([^|]+)\\|([0-9]+)$")
      set(file "${CMAKE_MATCH_1}")
      set(index "${CMAKE_MATCH_2}")
    endif()
  endif()
  set(debian_collection /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc)
  if(file STREQUAL "" AND EXISTS ${debian_collection})
    set(file ${debian_collection})
    set(index ${fallback_index})
  endif()
  set(${out_file} "${file}" PARENT_SCOPE)
  set(${out_index} "${index}" PARENT_SCOPE)
endfunction()

# A Python that has fontTools: the one named, else the one CMake found, else the system's.
set(ZOVA_FONT_PYTHON "" CACHE FILEPATH "Python with fontTools for the interface fonts (empty: look for one)")
if(ZOVA_FONT_PYTHON)
  set(candidates "${ZOVA_FONT_PYTHON}")
else()
  find_package(Python3 COMPONENTS Interpreter QUIET)
  find_program(ZOVA_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  set(candidates "${Python3_EXECUTABLE}" "${ZOVA_SYSTEM_PYTHON}")
endif()
set(font_python "")
foreach(candidate IN LISTS candidates)
  if(candidate AND NOT font_python)
    execute_process(COMMAND ${candidate} -c "import fontTools.subset"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      set(font_python "${candidate}")
    endif()
  endif()
endforeach()

zova_find_face("${ZOVA_UI_FONT_SANS}" 2 sans_file sans_index)
zova_find_face("${ZOVA_UI_FONT_MONO}" 7 mono_file mono_index)

if(NOT font_python)
  message(STATUS "Interface fonts: no Python with fontTools (Debian: python3-fonttools); "
                 "the program draws its texts from the installed fonts")
  return()
endif()
if(sans_file STREQUAL "" OR mono_file STREQUAL "")
  message(STATUS "Interface fonts: \"${ZOVA_UI_FONT_SANS}\" or \"${ZOVA_UI_FONT_MONO}\" not installed "
                 "(Debian: fonts-noto-cjk); the program draws its texts from the installed fonts")
  return()
endif()
message(STATUS "Interface fonts: from ${sans_file} (face ${sans_index}) and ${mono_file} (face ${mono_index})")

set(tool ${PROJECT_SOURCE_DIR}/tools/make_ui_fonts.py)
set(font_dir ${CMAKE_CURRENT_BINARY_DIR}/ui-fonts)
set(chars ${font_dir}/characters.txt)
set(sans ${font_dir}/zova-ui-sans.otf)
set(mono ${font_dir}/zova-ui-mono.otf)
file(MAKE_DIRECTORY ${font_dir})

# Scanned at every build (cheap); the file changes, and the fonts are cut again, only when
# the set of characters does.
file(GLOB_RECURSE scanned CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.in)
add_custom_command(OUTPUT ${chars}
  COMMAND ${font_python} ${tool} chars --sources ${PROJECT_SOURCE_DIR}/src --out ${chars}
  DEPENDS ${tool} ${scanned}
  COMMENT "Collecting the characters of the program's texts"
  VERBATIM)
add_custom_command(OUTPUT ${sans} ${mono}
  COMMAND ${font_python} ${tool} fonts --chars ${chars}
          --sans ${sans_file} --sans-face ${sans_index} --sans-out ${sans}
          --mono ${mono_file} --mono-face ${mono_index} --mono-out ${mono}
  DEPENDS ${tool} ${chars} ${sans_file} ${mono_file}
  COMMENT "Cutting the interface fonts down to the program's texts"
  VERBATIM)

# Stored uncompressed, so the font database reads them in place.
qt_add_resources(zova_editor zova_ui_fonts
  PREFIX /ui-fonts
  BASE ${font_dir}
  FILES ${sans} ${mono}
  OPTIONS -no-compress)
# For the tests: which fonts were built (none: the property stays unset).
set_property(TARGET zova_editor PROPERTY ZOVA_UI_FONT_FILES ${sans} ${mono})

include(GNUInstallDirs)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/ui_fonts_license.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
