# Headers parsed once per build instead of once per file, where TALVOR_PRECOMPILE_HEADERS is
# on. A precompiled header only serves files compiled with the macros it was made with, so it
# is made by a target of its own that links what its users link and defines nothing else: one
# for the libraries, one per test folder (Qt Test gives each folder its own
# QT_TESTCASE_BUILDDIR).
set(TALVOR_PCH_HEADERS
    <QByteArray> <QColor> <QCoreApplication> <QEvent> <QHBoxLayout> <QHash> <QImage> <QList>
    <QMouseEvent> <QObject> <QPainter> <QPalette> <QPointF> <QPointer> <QRectF> <QString>
    <QStringList> <QTimer> <QUrl> <QVBoxLayout> <QVariant> <QWidget>
    <atomic> <functional> <memory> <optional> <vector>)
set(TALVOR_TEST_PCH_HEADERS <QtTest> <QSignalSpy> <httplib.h> ${TALVOR_PCH_HEADERS})

# target compiles with the headers precompiled by owner, which is made, linking LINK, when
# first asked for.
function(talvor_precompile target owner headers)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  if(NOT TALVOR_PRECOMPILE_HEADERS)
    return()
  endif()
  if(NOT TARGET ${owner})
    # CMake makes a target's precompiled header only along with a source of its own.
    set(empty ${PROJECT_BINARY_DIR}/talvor_pch_empty.cpp)
    file(CONFIGURE OUTPUT ${empty} CONTENT "// Compiled only to make the precompiled headers.\n")
    add_library(${owner} OBJECT ${empty})
    set_target_properties(${owner} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${owner} PRIVATE ${ARG_LINK})
    target_precompile_headers(${owner} PRIVATE ${${headers}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# One static library per source folder; the sources are whatever .cpp/.h lie in it, less
# EXCLUDE, or just SOURCES where a folder holds a second library.
function(talvor_library name)
  cmake_parse_arguments(ARG "" "" "LINK;SOURCES;EXCLUDE" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(TRANSFORM ARG_EXCLUDE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    if(ARG_EXCLUDE)
      list(REMOVE_ITEM srcs ${ARG_EXCLUDE})
    endif()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  # The first library is the platform's, which links Qt and nothing of ours: the one to copy.
  talvor_precompile(${name} talvor_pch TALVOR_PCH_HEADERS LINK ${ARG_LINK})
endfunction()

# Every tst_*.cpp in the calling folder becomes one test executable linked with LINK.
function(talvor_tests)
  cmake_parse_arguments(ARG "" "" "LINK;ENV" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LINK} talvor_test_support Qt6::Test)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    talvor_precompile(${name} talvor_test_pch_${folder} TALVOR_TEST_PCH_HEADERS
                      LINK ${ARG_LINK} talvor_test_support Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu;${ARG_ENV}"
      TIMEOUT 300)
  endforeach()
endfunction()

# The targets defined in dir and the folders below it.
function(talvor_targets_below out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    talvor_targets_below(below ${sub})
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The nodes that lie on a cycle, or between cycles, of a graph given as a list of nodes and,
# for each node N, the list variable talvor_links_N of the nodes it points to. Empty when the
# graph has none. It strips nodes with no edge out, then nodes with no edge in, until nothing
# more goes.
function(talvor_cycle_nodes out)
  set(left ${ARGN})
  list(LENGTH left before)
  while(before GREATER 0)
    set(pointed_to "")
    foreach(n ${left})
      foreach(m ${talvor_links_${n}})
        if(m IN_LIST left)
          list(APPEND pointed_to ${m})
        endif()
      endforeach()
    endforeach()
    set(kept "")
    foreach(n ${left})
      set(points_out FALSE)
      foreach(m ${talvor_links_${n}})
        if(m IN_LIST left)
          set(points_out TRUE)
        endif()
      endforeach()
      if(points_out AND n IN_LIST pointed_to)
        list(APPEND kept ${n})
      endif()
    endforeach()
    set(left ${kept})
    list(LENGTH left after)
    if(after EQUAL before)
      break()
    endif()
    set(before ${after})
  endwhile()
  set(${out} ${left} PARENT_SCOPE)
endfunction()

# Stops the configuration when targets link each other in a circle: every link has to run one
# way (the platform under the rooms, the rooms under the app, the app under the program).
function(talvor_check_link_graph)
  talvor_targets_below(targets ${PROJECT_SOURCE_DIR})
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(links ${t} LINK_LIBRARIES)
    set(talvor_links_${t} "")
    foreach(l ${links})
      if(l IN_LIST targets)
        list(APPEND talvor_links_${t} ${l})
      endif()
    endforeach()
  endforeach()
  talvor_cycle_nodes(cycle ${targets})
  if(cycle)
    set(lines "")
    foreach(t ${cycle})
      set(to "")
      foreach(l ${talvor_links_${t}})
        if(l IN_LIST cycle)
          list(APPEND to ${l})
        endif()
      endforeach()
      list(JOIN to ", " to)
      string(APPEND lines "\n  ${t} -> ${to}")
    endforeach()
    message(FATAL_ERROR "These targets link each other in a circle:${lines}")
  endif()
endfunction()
