# Copies the fonts from their Debian packages into the build tree and makes
# one resource file of them and of the images under assets/, so that the
# application looks the same on every machine.

function(vantora_find_font out_var file_name)
  execute_process(COMMAND fc-list --format "%{file}\n" OUTPUT_VARIABLE _all ERROR_QUIET)
  string(REPLACE "\n" ";" _all "${_all}")
  foreach(_f IN LISTS _all)
    get_filename_component(_n "${_f}" NAME)
    if(_n STREQUAL file_name)
      set(${out_var} "${_f}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  file(GLOB_RECURSE _found /usr/share/fonts/*/${file_name})
  if(_found)
    list(GET _found 0 _first)
    set(${out_var} "${_first}" PARENT_SCOPE)
    return()
  endif()
  message(FATAL_ERROR "Font ${file_name} not found; run scripts/install-deps")
endfunction()

set(VANTORA_FONT_FILES
  RobotoCondensed-Regular.ttf RobotoCondensed-Bold.ttf
  RobotoSlab-Regular.otf RobotoSlab-Bold.otf
  MaterialIcons-Regular.ttf)

set(VANTORA_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${VANTORA_RESOURCE_DIR}/fonts)
set(_qrc "<RCC>\n  <qresource prefix=\"/\">\n")
foreach(_font IN LISTS VANTORA_FONT_FILES)
  vantora_find_font(_path ${_font})
  configure_file(${_path} ${VANTORA_RESOURCE_DIR}/fonts/${_font} COPYONLY)
  string(APPEND _qrc "    <file alias=\"fonts/${_font}\">fonts/${_font}</file>\n")
endforeach()

file(GLOB _images CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/images/*.png ${CMAKE_SOURCE_DIR}/assets/images/*.svg)
foreach(_img IN LISTS _images)
  get_filename_component(_n "${_img}" NAME)
  configure_file(${_img} ${VANTORA_RESOURCE_DIR}/assets/images/${_n} COPYONLY)
  string(APPEND _qrc "    <file alias=\"assets/images/${_n}\">assets/images/${_n}</file>\n")
endforeach()
# The application icon, for the window where no icon theme has it.
file(GLOB _icons CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/icons/*.svg)
foreach(_icon IN LISTS _icons)
  get_filename_component(_n "${_icon}" NAME)
  configure_file(${_icon} ${VANTORA_RESOURCE_DIR}/assets/icons/${_n} COPYONLY)
  string(APPEND _qrc "    <file alias=\"assets/icons/${_n}\">assets/icons/${_n}</file>\n")
endforeach()
string(APPEND _qrc "  </qresource>\n</RCC>\n")
file(WRITE ${VANTORA_RESOURCE_DIR}/vantora.qrc.in "${_qrc}")
configure_file(${VANTORA_RESOURCE_DIR}/vantora.qrc.in ${VANTORA_RESOURCE_DIR}/vantora.qrc COPYONLY)
set(VANTORA_QRC ${VANTORA_RESOURCE_DIR}/vantora.qrc)
