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
set(ZOVA_WINDOWS_RUNTIME_FILES
  $<TARGET_FILE:zova_kernel>
  $<TARGET_FILE:zova-fetch>
  $<TARGET_FILE:Qt6::Core>
  $<TARGET_FILE:Qt6::Gui>
  $<TARGET_FILE:Qt6::Widgets>
  $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
  $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
  ${runtime_dlls}
  ${ZOVA_QTBASE_ZH_CN}
  CACHE INTERNAL "The files of the Windows runtime folder")

add_custom_target(zova_windows_runtime ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOVA_WINDOWS_RUNTIME_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZOVA_WINDOWS_RUNTIME_FILES} ${ZOVA_WINDOWS_RUNTIME_DIR}
  DEPENDS zova_kernel zova-fetch
  COMMENT "Gathering the runtime files in windows-runtime"
  COMMAND_EXPAND_LISTS
  VERBATIM)
set_target_properties(zovazedador-direct PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZOVA_WINDOWS_RUNTIME_DIR})
add_dependencies(zovazedador-direct zova_windows_runtime)
