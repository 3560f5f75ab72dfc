# The program's runtime files on Windows, flat in one folder: the kernel library, the network
# helper, the Qt DLLs with the platform and style plugins, the MinGW runtime DLLs and Qt's
# Chinese translations. Windows has no Qt of its own, so the program carries these; the
# packed product's runtime archive holds the same list, and the program started directly is
# built into the folder, so that both find everything beside them.

set(ZOVA_WINDOWS_RUNTIME_DIR ${CMAKE_BINARY_DIR}/windows-runtime CACHE INTERNAL "The Windows runtime folder")

# The MinGW runtime DLLs, where the compiler keeps them.
set(runtime_dlls "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "The compiler's runtime DLL ${dll} was not found")
  endif()
  get_filename_component(found "${found}" REALPATH)
  list(APPEND runtime_dlls "${found}")
endforeach()

# Qt's Chinese translations of the build machine (Debian: qt6-translations-l10n); the
# .qm files serve every system.
find_file(ZOVA_QTBASE_ZH_CN qtbase_zh_CN.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZOVA_QTBASE_ZH_CN)
  message(FATAL_ERROR "qtbase_zh_CN.qm not found (Debian: qt6-translations-l10n)")
endif()

find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
set(runtime_targets zova_kernel zova-fetch Qt6::Core Qt6::Gui Qt6::Widgets Qt6::QWindowsIntegrationPlugin
    Qt6::QWindowsVistaStylePlugin)
set(sources "")
set(gathered "")
foreach(target IN LISTS runtime_targets)
  list(APPEND sources $<TARGET_FILE:${target}>)
  list(APPEND gathered ${ZOVA_WINDOWS_RUNTIME_DIR}/$<TARGET_FILE_NAME:${target}>)
endforeach()
foreach(file IN LISTS runtime_dlls ZOVA_QTBASE_ZH_CN)
  get_filename_component(name "${file}" NAME)
  list(APPEND sources ${file})
  list(APPEND gathered ${ZOVA_WINDOWS_RUNTIME_DIR}/${name})
endforeach()
# The files of the runtime folder, for the product's archive.
set(ZOVA_WINDOWS_RUNTIME_FILES ${gathered} CACHE INTERNAL "The files of the Windows runtime folder")

# Copied, and stripped of debugging information (the compiler's C++ runtime DLL carries
# some 20 MB of it).
set(libraries ${gathered})
list(FILTER libraries EXCLUDE REGEX "\\.qm$")
add_custom_target(zova_windows_runtime ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOVA_WINDOWS_RUNTIME_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sources} ${ZOVA_WINDOWS_RUNTIME_DIR}
  COMMAND ${CMAKE_STRIP} --strip-debug ${libraries}
  DEPENDS zova_kernel zova-fetch
  COMMENT "Gathering the runtime files in windows-runtime"
  COMMAND_EXPAND_LISTS
  VERBATIM)
set_target_properties(zovazedador-direct PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZOVA_WINDOWS_RUNTIME_DIR})
add_dependencies(zovazedador-direct zova_windows_runtime)
