# cmake -P tst_linkgraph.cmake: talvor_cycle_nodes on small graphs.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Talvor.cmake)

set(failures "")
# A graph is a list of entries NODE>TO,TO (or NODE alone); expected: the nodes the check names.
function(expect_cycle_nodes name expected)
  set(nodes "")
  foreach(entry ${ARGN})
    string(REGEX MATCH "^([^>]*)>?(.*)$" matched "${entry}")
    list(APPEND nodes ${CMAKE_MATCH_1})
    string(REPLACE "," ";" talvor_links_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endforeach()
  talvor_cycle_nodes(found ${nodes})
  list(SORT found)
  if(NOT "${found}" STREQUAL "${expected}")
    list(JOIN found " " found)
    list(JOIN expected " " expected)
    list(APPEND failures "${name}: named '${found}', expected '${expected}'")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

expect_cycle_nodes("layered like the project" ""
  platform toast>platform account>platform,toast forum>platform,toast,account
  app>platform,toast,account,forum main>app)
expect_cycle_nodes("two rooms both ways" "account;forum"
  platform account>platform,forum forum>platform,account app>account,forum main>app)
expect_cycle_nodes("a room links the app above it" "account;app"
  platform account>platform,app forum>platform app>account,forum main>app)
expect_cycle_nodes("a ring of three between a leaf and a program" "a;b;c"
  leaf a>b b>c c>a,leaf main>a)
expect_cycle_nodes("a target linking itself" "a" a>a b>a)
expect_cycle_nodes("two rings and the path between them" "a;b;c;d;e"
  a>b b>a,c c>d d>e e>d)
expect_cycle_nodes("no nodes" "")

if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "tst_linkgraph: all graphs as expected")
