# The kinds of target that the folders declare. Each takes the sources under the folder that calls it.

function(kiravo_glob_sources variable folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c)
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# velmora_layer(<name> [libraries...]): one folder of the engine, linked into both forms of the library.
function(velmora_layer name)
  kiravo_glob_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT sources)
    return()
  endif()
  add_library(velmora_${name} OBJECT ${sources})
  target_link_libraries(velmora_${name} PRIVATE velmora_headers ${ARGN})
  target_sources(velmora_static PRIVATE $<TARGET_OBJECTS:velmora_${name}>)
  target_sources(velmora PRIVATE $<TARGET_OBJECTS:velmora_${name}>)
  target_link_libraries(velmora_static PRIVATE ${ARGN})
  target_link_libraries(velmora PRIVATE ${ARGN})
endfunction()

# velmora_tests(<name> [libraries...]): the program <name>_tests, made of every test under the folder.
function(velmora_tests name)
  kiravo_glob_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE test_main ${ARGN})
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${name} TIMEOUT 300)
endfunction()
