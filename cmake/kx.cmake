# Shared build helpers.
#
# Tests and benchmarks are laid out one executable per directory: every
# directory below tests/ (or bench/) that holds .cpp files becomes one
# executable named after its path. What it links follows the first path
# component: lathra, host or libkxapi. A host or libkxapi program links
# kx_internals (the host's and the library's objects, with their internals
# and test hooks), not the shipped shared libraries: one host state.

function(kx_links_for_area area out)
  if(area STREQUAL "lathra")
    set(${out} lathra_app lathra_ui lathra_engine PARENT_SCOPE)
  else()
    set(${out} kx_internals PARENT_SCOPE)
  endif()
endfunction()

# kx_exe_dirs(<root> <out>): directories below root that hold .cpp files.
function(kx_exe_dirs root out)
  file(GLOB_RECURSE all LIST_DIRECTORIES false CONFIGURE_DEPENDS ${root}/*.cpp)
  set(dirs "")
  foreach(f IN LISTS all)
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  list(SORT dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# kx_exe_name(<root> <dir> <prefix> <out_name> <out_area>)
function(kx_exe_name root dir prefix out_name out_area)
  file(RELATIVE_PATH rel ${root} ${dir})
  string(REPLACE "/" "_" name ${rel})
  string(REGEX MATCH "^[^/]+" area ${rel})
  set(${out_name} ${prefix}_${name} PARENT_SCOPE)
  set(${out_area} ${area} PARENT_SCOPE)
endfunction()

# kx_or_empty(<var>): a library folder without sources yet still builds.
macro(kx_or_empty var)
  if(NOT ${var})
    set(${var} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
endmacro()

# kx_small_programs(): the programs of the calling directory (tests,
# benchmarks, fuzz targets) and its static libraries are compiled and linked
# position-dependent, with compressed debug sections (loadable modules stay
# position-independent). The installed programs and libraries keep the
# default linking.
macro(kx_small_programs)
  # Position-dependent programs need no position-independent code either.
  set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
  add_link_options(
    "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>"
    -Wl,--compress-debug-sections=zlib)
endmacro()

# The standard headers that most sources include, parsed once per target
# into a precompiled header instead of once per source (C++ sources only).
set(KX_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <functional> <limits> <map> <memory> <optional> <set> <sstream>
  <string> <string_view> <unordered_map> <utility> <vector>)

# kx_precompile(<target> [<header>...]): the target's C++ sources start
# from a precompiled header of the standard headers and the given ones.
function(kx_precompile target)
  set(headers ${KX_PCH_STD} ${ARGN})
  list(TRANSFORM headers REPLACE ">$" "$<ANGLE-R>")
  list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
  list(TRANSFORM headers APPEND ">")
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# kx_fuzz_coverage(<source>...): with KX_FUZZ the given sources (the
# readers the fuzz targets drive) carry the fuzzer's coverage
# instrumentation; the rest of the build does not, so that the tests run
# at full speed in the same build as the fuzz targets.
function(kx_fuzz_coverage)
  if(KX_FUZZ)
    set_source_files_properties(${ARGN}
      PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# kx_unity_sources(<target> <out> <source>...): the test sources compiled
# together, a few to one translation unit (cmake/unity.py tells how); a
# source that defines main is compiled alone, as are C sources. <out> is
# the list to build the target from.
set(KX_UNITY_BATCH 8)
function(kx_unity_sources target out)
  set(alone "")
  set(together "")
  foreach(src IN LISTS ARGN)
    if(NOT src MATCHES "\\.cpp$")
      list(APPEND alone ${src})
      continue()
    endif()
    file(STRINGS ${src} mains REGEX "^int main[ (]")
    if(mains)
      list(APPEND alone ${src})
    else()
      list(APPEND together ${src})
    endif()
  endforeach()
  list(LENGTH together n)
  set(units "")
  set(index 0)
  while(n GREATER 0)
    set(batch "")
    foreach(i RANGE 1 ${KX_UNITY_BATCH})
      if(together)
        list(POP_FRONT together src)
        list(APPEND batch ${src})
      endif()
    endforeach()
    list(LENGTH together n)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
    add_custom_command(OUTPUT ${unit}
      COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/unity.py ${unit} ${batch}
      DEPENDS ${PROJECT_SOURCE_DIR}/cmake/unity.py ${batch}
      COMMENT "Writing the translation unit ${target}_${index}" VERBATIM)
    list(APPEND units ${unit})
    math(EXPR index "${index} + 1")
  endwhile()
  set(${out} ${units} ${alone} PARENT_SCOPE)
endfunction()
