# Language, flags and output folders that every target shares.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# A build tree has the shape of an installed copy, so resources are found the same way in both.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(KIRAVO_RESOURCE_DIRECTORY ${PROJECT_BINARY_DIR}/share/kiravo)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib")

# Without contraction a picture renders to the same bytes on every processor.
add_compile_options(-ffp-contract=off -fno-math-errno -fno-trapping-math)
add_compile_options(-Wall -Wextra -ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)
if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
  # GCC 12 reports these inside std::string and std::vector at -O3, where nothing is wrong.
  add_compile_options(-Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread)
else()
  # Clang reports GCC 12's own std::stable_sort.
  add_compile_options(-Wno-deprecated-declarations)
endif()
# Designated initialisers leave members at their defaults on purpose.
add_compile_options(-Wno-missing-field-initializers)

if(KIRAVO_SANITIZERS)
  add_compile_options(-fsanitize=${KIRAVO_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KIRAVO_SANITIZERS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
    # Instrumentation hides the facts that these warnings reason from.
    add_compile_options(-Wno-maybe-uninitialized -Wno-array-bounds)
  endif()
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Paths relative to the checkout let several checkouts share one cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()
