# What `cmake --install` puts where, and the Debian package CPack makes of
# it. Only the application is installed: the stand-in server, the tests and
# the benchmarks stay in the build tree.

install(TARGETS vantora-checkin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The web-view module is loaded at run time from this folder (or from beside
# the binary in the build tree).
if(TARGET vantora_webview)
  install(TARGETS vantora_webview LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vantora-checkin)
endif()

# --- desktop entry and AppStream metainfo -------------------------------------
set(VANTORA_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(VANTORA_DESKTOP_FILE ${VANTORA_PACKAGING_DIR}/${VANTORA_APP_ID}.desktop)
set(VANTORA_METAINFO_FILE ${VANTORA_PACKAGING_DIR}/${VANTORA_APP_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/assets/desktop/vantora-checkin.desktop.in ${VANTORA_DESKTOP_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/assets/desktop/vantora-checkin.metainfo.xml.in ${VANTORA_METAINFO_FILE} @ONLY)
install(FILES ${VANTORA_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VANTORA_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- the icon in the hicolor theme: the SVG, and PNGs rendered from it ------
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(VANTORA_ICON_SVG ${CMAKE_SOURCE_DIR}/assets/icons/vantora-checkin.svg)
set(VANTORA_ICON_SIZES 16 24 32 48 64 128 256 512)
set(_icon_pngs)
foreach(_size IN LISTS VANTORA_ICON_SIZES)
  set(_png ${VANTORA_PACKAGING_DIR}/icons/${_size}/${VANTORA_APP_ID}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTORA_PACKAGING_DIR}/icons/${_size}
    COMMAND ${RSVG_CONVERT} -w ${_size} -h ${_size} ${VANTORA_ICON_SVG} -o ${_png}
    DEPENDS ${VANTORA_ICON_SVG}
    COMMENT "Rendering the ${_size} px application icon"
    VERBATIM)
  list(APPEND _icon_pngs ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
add_custom_target(vantora_icons ALL DEPENDS ${_icon_pngs})
install(FILES ${VANTORA_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VANTORA_APP_ID}.svg)

# Everything the install step needs, so that the package can be made without
# building the tests and benchmarks.
add_custom_target(vantora_install_contents)
add_dependencies(vantora_install_contents vantora-checkin vantora_icons)
if(TARGET vantora_webview)
  add_dependencies(vantora_install_contents vantora_webview)
endif()

# --- the Debian package ---------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantora-checkin)
set(CPACK_PACKAGE_VENDOR vantora)
set(CPACK_PACKAGE_CONTACT "vantora <support@${VANTORA_PUBLIC_WEBSITE_HOST}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Check-in scanner for the entrance of an event")
set(CPACK_PACKAGE_DESCRIPTION
    "The staff at an event's entrance sign in with a manager account and scan the guests' tickets; the app checks "
    "guests and escorts in or out on the event server, searches guests and prints name badges.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vantora-checkin)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${VANTORA_PUBLIC_WEBSITE_HOST}/")
# The libraries the binary and the module link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt plugins are loaded at run time, so no library scan sees them: the SVG
# icon engine draws the window icon bundled in the binary, and the SQLite
# driver keeps the offline guest list and the queue of check-ins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libqt6sql6-sqlite")
# Also loaded at run time: Qt's German texts of the standard buttons and the
# print dialog, a Secret Service that keeps the sign-in token, and the V4L2
# source through which Qt's GStreamer back end reaches a camera.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, gnome-keyring, gstreamer1.0-plugins-good")
include(CPack)
