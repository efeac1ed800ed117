# Fuzz targets: libFuzzer programs that feed any bytes to one reader. They
# are built only in a clang build with KORV_FUZZ=ON (./test.sh makes one in
# build/fuzz, with AddressSanitizer and UndefinedBehaviorSanitizer) and run
# by tests/fuzz_run.sh: each on its seed corpus, then a fixed number of
# generated inputs from a fixed seed. Never part of ctest.
#
# Adding one, in tests/<subsystem>/CMakeLists.txt:
#   korv_fuzz(fuzz_menu_script fuzz/menu_script_fuzz.cpp LIBS menus menus_internal)
# (RUNS n sets a target's own number of runs, for slow ones) with a few
# small seed files (and the reproducer of every fault it found)
# in tests/<subsystem>/fuzz/corpus/fuzz_menu_script/. A target that writes
# files makes them under $TMPDIR and removes them before it exits
# (fuzz_support.h); the runner fails a target that leaves any behind.
if(KORV_FUZZ)
  add_custom_target(korv_fuzz)
  # The system-library builder compiled by clang as well, so that code only
  # one of the two compilers refuses is found here rather than by a user.
  add_dependencies(korv_fuzz syslibgen)
endif()

function(korv_fuzz name source)
  if(NOT KORV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 _fz "" "RUNS" "LIBS")
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE korv_options ${_fz_LIBS})
  add_dependencies(korv_fuzz ${name})
  set_property(GLOBAL APPEND PROPERTY KORV_FUZZ_TARGETS
    "${name}|$<TARGET_FILE:${name}>|${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name}|${_fz_RUNS}")
endfunction()

# The list tests/fuzz_run.sh reads: name|program|seed corpus|runs, one a line.
function(korv_fuzz_list)
  if(NOT KORV_FUZZ)
    return()
  endif()
  get_property(_targets GLOBAL PROPERTY KORV_FUZZ_TARGETS)
  string(REPLACE ";" "\n" _lines "${_targets}")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz_targets.txt CONTENT "${_lines}\n")
endfunction()
