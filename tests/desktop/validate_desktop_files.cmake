# Installs the desktop component of the build BUILD into TREE/usr, checks that every file
# is in place under the desktop id ID, then runs the validators that were found (an empty
# path skips one).
file(REMOVE_RECURSE ${TREE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component desktop --prefix ${TREE}/usr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installing the desktop files failed:\n${out}")
endif()

set(share ${TREE}/usr/share)
set(expected applications/${ID}.desktop metainfo/${ID}.metainfo.xml)
foreach(size 48 128 256)
  list(APPEND expected icons/hicolor/${size}x${size}/apps/${ID}.png)
endforeach()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${share}/${file})
    message(FATAL_ERROR "not installed: share/${file}")
  endif()
endforeach()

# The entry names the icon and the metainfo names the entry by the same id.
file(READ ${share}/applications/${ID}.desktop entry)
if(NOT entry MATCHES "\nIcon=${ID}\n")
  message(FATAL_ERROR "the desktop entry does not name the icon ${ID}")
endif()
file(READ ${share}/metainfo/${ID}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<id>${ID}</id>" OR NOT metainfo MATCHES "<launchable type=\"desktop-id\">${ID}.desktop</launchable>")
  message(FATAL_ERROR "the metainfo does not carry the id ${ID} and its desktop entry")
endif()

if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${share}/applications/${ID}.desktop
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate refuses the desktop entry:\n${out}")
  endif()
  message(STATUS "desktop-file-validate: ${out}")
endif()
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${TREE}/usr
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli refuses the installed tree:\n${out}")
  endif()
  message(STATUS "appstreamcli: ${out}")
endif()
