# Fails, naming each file and line, when engine code includes a header of the
# interface: a file of vantora_ui, a Qt module the engine does not link, or a
# Qt class header of one (QWidget, QImage, ...). The Qt base include folder is
# on the engine's path, so <QtGui/QImage> would otherwise compile.
#
#   cmake -DSOURCE_DIR=src -DENGINE_SOURCES=<file listing the engine's sources>
#         -DUI_QT_DIRS=<Qt include folders of Gui, Widgets, ..., joined by |>
#         [-DCHECK_FILES=<files to check instead of the engine's>] -P CheckEngineIncludes.cmake
cmake_minimum_required(VERSION 3.25)

file(STRINGS ${ENGINE_SOURCES} engine_files)
string(REPLACE "|" ";" UI_QT_DIRS "${UI_QT_DIRS}")
if(NOT DEFINED CHECK_FILES)
  set(CHECK_FILES ${engine_files})
endif()
set(engine_qt_modules Core Network Sql DBus Concurrent)

set(violations "")
foreach(file IN LISTS CHECK_FILES)
  if(NOT file MATCHES "\\.(h|cpp)$" OR NOT EXISTS ${file})
    continue()
  endif()
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    set(bad FALSE)
    if(EXISTS ${SOURCE_DIR}/${header} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${header})
      # One of the project's files: it must be the engine's own.
      if(NOT ${SOURCE_DIR}/${header} IN_LIST engine_files)
        set(bad TRUE)
      endif()
    elseif(header MATCHES "^Qt([A-Za-z]+)/")
      if(NOT CMAKE_MATCH_1 IN_LIST engine_qt_modules)
        set(bad TRUE)
      endif()
    elseif(header MATCHES "^Q[A-Za-z]+$")
      foreach(dir IN LISTS UI_QT_DIRS)
        if(EXISTS ${dir}/${header})
          set(bad TRUE)
        endif()
      endforeach()
    endif()
    if(bad)
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      if(shown MATCHES "^\\.\\.")
        set(shown ${file})
      endif()
      string(APPEND violations "  ${shown} includes <${header}>\n")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Engine code includes headers of the interface (vantora_ui or Qt Gui/Widgets):\n${violations}")
endif()
message(STATUS "The engine includes no header of the interface.")
