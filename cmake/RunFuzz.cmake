# Builds the fuzz target TARGET of the project in SOURCE_DIR with clang (in
# BUILD_DIR) and runs it for SECONDS seconds (cmake -P, the tests' fuzz runs).
# Exit code 77 (skipped) when clang or its libFuzzer runtime is missing.
if(NOT CLANGXX)
  message("clang++ not found; fuzzing skipped")
  cmake_language(EXIT 77)
endif()
find_program(CCACHE ccache)
set(launcher)
if(CCACHE)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja
                        -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo ${launcher}
                RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message("the clang build of the fuzz target could not be configured; fuzzing skipped")
  cmake_language(EXIT 77)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -j2 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the fuzz target failed")
endif()
file(MAKE_DIRECTORY ${BUILD_DIR}/corpus)
execute_process(COMMAND ${BUILD_DIR}/${TARGET} -max_total_time=${SECONDS} -seed=1 -timeout=10
                        -rss_limit_mb=2048 ${BUILD_DIR}/corpus
                WORKING_DIRECTORY ${BUILD_DIR}
                RESULT_VARIABLE fuzzed)
if(NOT fuzzed EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (see the crash file in ${BUILD_DIR})")
endif()
