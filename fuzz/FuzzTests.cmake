# Included by the program's build with -DTOVEK_FUZZ=ON: when clang can build
# libFuzzer targets on this machine with the compiler flags this build was
# given, `ctest` builds the fuzz tree (fuzz/CMakeLists.txt, with clang, in its
# own directory) and runs every target for a few seconds.
find_program(TOVEK_FUZZ_CXX NAMES clang++ clang++-14)
set(TOVEK_FUZZ_SECONDS 5 CACHE STRING "How long make test runs each fuzz target")

function(tovek_fuzzing_works result)
  set(probe_dir ${PROJECT_BINARY_DIR}/fuzz-probe)
  file(WRITE ${probe_dir}/probe.cc
       "#include <cstddef>\n#include <cstdint>\n"
       "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
  execute_process(COMMAND ${TOVEK_FUZZ_CXX} ${flags} -fsanitize=fuzzer,address,undefined ${probe_dir}/probe.cc -o ${probe_dir}/probe
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  if(failed)
    set(${result} OFF PARENT_SCOPE)
  else()
    set(${result} ON PARENT_SCOPE)
  endif()
endfunction()

if(NOT TOVEK_FUZZ_CXX)
  message(STATUS "Fuzz targets: no clang++ here, so make test does not run them")
  return()
endif()
tovek_fuzzing_works(TOVEK_FUZZING)
if(NOT TOVEK_FUZZING)
  message(STATUS "Fuzz targets: ${TOVEK_FUZZ_CXX} cannot link libFuzzer here (libclang-rt-14-dev) "
                 "or does not take the compiler flags \"${CMAKE_CXX_FLAGS}\", so make test does not run them")
  return()
endif()

set(TOVEK_FUZZ_BUILD ${PROJECT_BINARY_DIR}/fuzz)
add_test(NAME fuzz.build
         COMMAND sh -c "${CMAKE_COMMAND} -S '${PROJECT_SOURCE_DIR}/fuzz' -B '${TOVEK_FUZZ_BUILD}' -G Ninja -DCMAKE_CXX_COMPILER='${TOVEK_FUZZ_CXX}' -DCMAKE_CXX_FLAGS='${CMAKE_CXX_FLAGS}' -DTOVEK_WERROR=${TOVEK_WERROR} >/dev/null && ${CMAKE_COMMAND} --build '${TOVEK_FUZZ_BUILD}'")
set_tests_properties(fuzz.build PROPERTIES FIXTURES_SETUP tovek_fuzzers)

file(GLOB TOVEK_FUZZ_TARGETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*/*_fuzzer.cc)
foreach(source ${TOVEK_FUZZ_TARGETS})
  get_filename_component(target ${source} NAME_WE)
  get_filename_component(folder ${source} DIRECTORY)
  string(REGEX REPLACE "_fuzzer$" "" name ${target})
  add_test(NAME fuzz.${name}
           COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run_fuzzer.sh ${TOVEK_FUZZ_BUILD}/${target} ${folder}/seeds
                   ${TOVEK_FUZZ_BUILD}/work/${name} ${TOVEK_FUZZ_SECONDS})
  set_tests_properties(fuzz.${name} PROPERTIES FIXTURES_REQUIRED tovek_fuzzers TIMEOUT 300)
endforeach()
