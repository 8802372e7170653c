# What `cmake --install` puts where, and the Debian packages CPack makes of
# it. Only the application is installed: the stand-in server, the tests and
# the benchmarks stay in the build tree.

# Two packages: the application (component "app") and the web view of a
# guest's page (component "webview"), which alone pulls in QtWebEngine and
# which the application only recommends.
install(TARGETS vantora-checkin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
# The web-view module is loaded at run time from this folder (or from beside
# the binary in the build tree).
if(TARGET vantora_webview)
  install(TARGETS vantora_webview LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vantora-checkin COMPONENT webview)
endif()

# --- desktop entry and AppStream metainfo -------------------------------------
set(VANTORA_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(VANTORA_DESKTOP_FILE ${VANTORA_PACKAGING_DIR}/${VANTORA_APP_ID}.desktop)
set(VANTORA_METAINFO_FILE ${VANTORA_PACKAGING_DIR}/${VANTORA_APP_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/assets/desktop/vantora-checkin.desktop.in ${VANTORA_DESKTOP_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/assets/desktop/vantora-checkin.metainfo.xml.in ${VANTORA_METAINFO_FILE} @ONLY)
install(FILES ${VANTORA_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
install(FILES ${VANTORA_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT app)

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
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
          COMPONENT app)
endforeach()
add_custom_target(vantora_icons ALL DEPENDS ${_icon_pngs})
install(FILES ${VANTORA_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VANTORA_APP_ID}.svg COMPONENT app)

# --- Debian's documentation files: copyright, changelog, manual page, and
# the lintian tags accepted on purpose, with their reasons in the file ------
set(VANTORA_PACKAGE_MAINTAINER "vantora-checkin maintainers <checkin@vantora.example>"
    CACHE STRING "Maintainer of the Debian packages: name <address>")
if(NOT VANTORA_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "VANTORA_PACKAGE_MAINTAINER must read \"Name <user@host.domain>\"")
endif()
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VANTORA_DEBIAN_SOURCE_DIR ${CMAKE_SOURCE_DIR}/packaging/debian)
set(VANTORA_DEBIAN_DIR ${VANTORA_PACKAGING_DIR}/debian)
configure_file(${VANTORA_DEBIAN_SOURCE_DIR}/copyright.in ${VANTORA_DEBIAN_DIR}/copyright @ONLY)
configure_file(${VANTORA_DEBIAN_SOURCE_DIR}/changelog.in ${VANTORA_DEBIAN_DIR}/changelog @ONLY)
# Debian wants both compressed with -9 and without a time stamp (-n).
set(_gzipped)
foreach(_doc changelog vantora-checkin.1)
  if(_doc STREQUAL changelog)
    set(_src ${VANTORA_DEBIAN_DIR}/changelog)
  else()
    set(_src ${VANTORA_DEBIAN_SOURCE_DIR}/${_doc})
  endif()
  add_custom_command(OUTPUT ${VANTORA_DEBIAN_DIR}/${_doc}.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${_src} > ${VANTORA_DEBIAN_DIR}/${_doc}.gz
    DEPENDS ${_src}
    VERBATIM)
  list(APPEND _gzipped ${VANTORA_DEBIAN_DIR}/${_doc}.gz)
endforeach()
add_custom_target(vantora_debian_docs ALL DEPENDS ${_gzipped})
install(FILES ${VANTORA_DEBIAN_DIR}/vantora-checkin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT app)
foreach(_component app webview)
  if(_component STREQUAL app)
    set(_package vantora-checkin)
  else()
    set(_package vantora-checkin-webview)
  endif()
  install(FILES ${VANTORA_DEBIAN_DIR}/copyright ${VANTORA_DEBIAN_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package} COMPONENT ${_component})
endforeach()
install(FILES ${VANTORA_DEBIAN_SOURCE_DIR}/vantora-checkin-webview.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vantora-checkin-webview COMPONENT webview)

# Everything the install step needs, so that the package can be made without
# building the tests and benchmarks.
add_custom_target(vantora_install_contents)
add_dependencies(vantora_install_contents vantora-checkin vantora_icons vantora_debian_docs)
if(TARGET vantora_webview)
  add_dependencies(vantora_install_contents vantora_webview)
endif()

# --- the Debian packages -------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL app webview)
set(CPACK_PACKAGE_NAME vantora-checkin)
set(CPACK_PACKAGE_VENDOR vantora)
set(CPACK_PACKAGE_CONTACT "${VANTORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vantora-checkin)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${VANTORA_PUBLIC_WEBSITE_HOST}/")
# The libraries the binary and the module link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Each description's first line is its synopsis, the lines after it one
# paragraph; CPack keeps the line breaks as they are written here.
# (string(CONCAT): a list of strings would put ";" into the text.)
set(CPACK_DEBIAN_APP_PACKAGE_NAME vantora-checkin)
string(CONCAT CPACK_DEBIAN_APP_DESCRIPTION
       "check-in scanner for the entrance of an event\n"
       "The staff at an event's entrance sign in with a manager account and\n"
       "scan the guests' tickets with a barcode scanner or a camera. The\n"
       "application checks guests and their escorts in or out on the event\n"
       "server, works on from a local guest list while the network is gone,\n"
       "searches guests and prints name badges.")
# Qt plugins are loaded at run time, so no library scan sees them: the SVG
# icon engine draws the window icon bundled in the binary, and the SQLite
# driver keeps the offline guest list and the queue of check-ins. libcups is
# opened on the first print, not linked, so no library scan sees it either.
# Without the system's certificate authorities no HTTPS server can be
# verified, so no sign-in could succeed.
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS "ca-certificates, libqt6svg6, libqt6sql6-sqlite, libcups2")
# Also used at run time, but the app works without them: the guest page's
# web view; xdg-open, through which links reach the browser; Qt's German
# texts of the standard buttons and the print dialog; a Secret Service that
# keeps the sign-in token; and the V4L2 source through which Qt's GStreamer
# back end reaches a camera.
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS
    "vantora-checkin-webview, xdg-utils, qt6-translations-l10n, gnome-keyring, gstreamer1.0-plugins-good")

set(CPACK_DEBIAN_WEBVIEW_PACKAGE_NAME vantora-checkin-webview)
string(CONCAT CPACK_DEBIAN_WEBVIEW_DESCRIPTION
       "web view for the vantora-checkin scanner\n"
       "Shows a registration's web page inside the check-in scanner. It brings\n"
       "in QtWebEngine, which nothing else of the scanner needs; without this\n"
       "package that page says that it is missing.")
set(CPACK_DEBIAN_WEBVIEW_PACKAGE_DEPENDS "vantora-checkin (= ${PROJECT_VERSION})")
include(CPack)
