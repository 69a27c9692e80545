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

# The check for data races runs only the tests that have "Thread" in their names, so the others need no compiling.
function(kiravo_drop_tests_without_threads variable)
  foreach(source ${${variable}})
    file(STRINGS ${source} threaded REGEX "TEST.*Thread")
    if(source MATCHES "_test\\.cpp$" AND NOT threaded)
      list(REMOVE_ITEM ${variable} ${source})
    endif()
  endforeach()
  set(${variable} ${${variable}} PARENT_SCOPE)
endfunction()

# velmora_tests(<name> [libraries...]): the program <name>_tests, made of every test under the folder.
function(velmora_tests name)
  kiravo_glob_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  if(KIRAVO_SANITIZERS STREQUAL thread)
    kiravo_drop_tests_without_threads(sources)
  endif()
  add_executable(${name}_tests ${sources} $<TARGET_OBJECTS:test_main>)
  if(KIRAVO_SANITIZERS)
    # Optimising instrumented assertions takes far longer than running them.
    target_compile_options(${name}_tests PRIVATE -O0)
  endif()
  target_link_libraries(${name}_tests PRIVATE test_support ${ARGN})
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${name} TIMEOUT 300)
endfunction()
