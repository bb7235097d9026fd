# Helpers for the targets of the suite.
include(GNUInstallDirs)

# An installation root holds the work folder DBK/ with the programs and
# libraries (component "programs") and its sibling folders SYS, PRG, GFK, MNU,
# DGM, USR and HLP laid out from samples/workdir (component "workdir").
set(CIVITECT_INSTALL_BINDIR DBK)

# "suite": everything an installation needs (the programs, the libraries and
# modules they load, the demo's files), without the tests and benchmarks.
# scripts/run builds only this.
add_custom_target(suite)

# civitect_library(<name> [STATIC] SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A layer or library of the suite: a shared library installed into DBK/.
function(civitect_library name)
  cmake_parse_arguments(ARG "STATIC" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_STATIC)
    add_library(${name} STATIC ${ARG_SOURCES})
  else()
    add_library(${name} SHARED ${ARG_SOURCES})
    install(TARGETS ${name} LIBRARY DESTINATION ${CIVITECT_INSTALL_BINDIR} COMPONENT programs)
    add_dependencies(suite ${name})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# civitect_program(<name> SOURCES ... DEPS ...): a program installed into DBK/.
function(civitect_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  install(TARGETS ${name} RUNTIME DESTINATION ${CIVITECT_INSTALL_BINDIR} COMPONENT programs)
  add_dependencies(suite ${name})
endfunction()

# The bound of one automation call in the test environment, in milliseconds:
# well below ctest's time-out (120 s), so that a call to a server that hangs
# fails with a message naming it, and above the tests' own waits (30 s,
# tests/support/waitbound.h). The tests' main sets the same.
set(CIVITECT_TEST_CALL_TIMEOUT_MS 60000)

# civitect_test(<name> SOURCES ... DEPS ... [NO_QT] [SERIAL] [TIMEOUT s])
# A GoogleTest program; every test case becomes one ctest test that runs in its
# own process with its own temporary CIVITECT_HOME (see tests/support). In the
# test environment a message box without a responder ends the process that
# shows it, naming the box (platform/ui/messagebox.h), instead of being
# answered unseen, and an automation call that has not ended after
# CIVITECT_TEST_CALL_TIMEOUT_MS fails, naming the server and the member
# (platform/automation/calltimeout.h).
function(civitect_test name)
  cmake_parse_arguments(ARG "NO_QT;SERIAL" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_NO_QT)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} civitect_test_support)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # gtest_discover_tests flattens a property whose value is a list: each of
  # the two properties carries one variable.
  set(props TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT CIVITECT_ABORT_ON_UNANSWERED_BOX=1
      ENVIRONMENT_MODIFICATION CIVITECT_CALL_TIMEOUT_MS=set:${CIVITECT_TEST_CALL_TIMEOUT_MS})
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${props})
endfunction()

# civitect_memcheck(<program> <case>...): each named GoogleTest case of the
# civitect_test program <program> runs once more, as the ctest test
# Memcheck.<case>, under valgrind's memcheck. An invalid read or write, a
# jump on an uninitialised value or a bad free fails it (memcheck's exit
# status 99; its report stands in the test's output), so the normal build
# catches memory used after it was freed. What memcheck reports outside the
# suite's code is suppressed in cmake/memcheck.supp. Qt's regular-expression
# JIT is off (QT_ENABLE_REGEXP_JIT=0): memcheck cannot follow its generated
# code. valgrind runs a program 20 to 50 times slower: the cases are short
# ones. The sanitizer build has no such tests (ASan and valgrind exclude each
# other); the same cases run there under ASan.
function(civitect_memcheck program)
  if(CIVITECT_SANITIZE)
    return()
  endif()
  find_program(CIVITECT_VALGRIND valgrind)
  foreach(case ${ARGN})
    if(CIVITECT_VALGRIND)
      add_test(NAME Memcheck.${case}
               COMMAND ${CIVITECT_VALGRIND} --tool=memcheck --error-exitcode=99 --leak-check=no
                       --num-callers=40 --suppressions=${PROJECT_SOURCE_DIR}/cmake/memcheck.supp
                       $<TARGET_FILE:${program}> --gtest_filter=${case})
    else()
      add_test(NAME Memcheck.${case}
               COMMAND sh -c "echo 'valgrind is missing: scripts/bootstrap installs it' >&2; exit 1")
    endif()
    set_tests_properties(Memcheck.${case} PROPERTIES TIMEOUT 300
      ENVIRONMENT "CIVITECT_ABORT_ON_UNANSWERED_BOX=1;QT_ENABLE_REGEXP_JIT=0"
      ENVIRONMENT_MODIFICATION CIVITECT_CALL_TIMEOUT_MS=set:${CIVITECT_TEST_CALL_TIMEOUT_MS})
  endforeach()
endfunction()

# civitect_fuzz_test(<test> <target>): a test that builds the libFuzzer target
# <target> of the project in the calling folder with clang, in a small build
# of its own, and runs it for 20 seconds (cmake/RunFuzz.cmake); skipped
# without clang.
function(civitect_fuzz_test test target)
  find_program(CIVITECT_FUZZ_CLANGXX clang++)
  add_test(NAME ${test}
           COMMAND ${CMAKE_COMMAND}
                   -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
                   -DBUILD_DIR=${CMAKE_CURRENT_BINARY_DIR}/fuzz-build
                   -DCLANGXX=${CIVITECT_FUZZ_CLANGXX}
                   -DTARGET=${target}
                   -DSECONDS=20
                   -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzz.cmake)
  set_tests_properties(${test} PROPERTIES TIMEOUT 400 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endfunction()

# civitect_chm(<target> SOURCE_DIR <dir> PROJECT <name.hhp> OUTPUT <file.chm>):
# compiles an HTML Help project kept as HTML with chmcmd (Debian fp-utils).
function(civitect_chm target)
  cmake_parse_arguments(ARG "" "SOURCE_DIR;PROJECT;OUTPUT" "" ${ARGN})
  find_program(CHMCMD chmcmd REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_SOURCE_DIR}/*)
  get_filename_component(work ${ARG_OUTPUT} DIRECTORY)
  get_filename_component(name ${ARG_OUTPUT} NAME)
  set(stage ${work}/${target}-src)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${ARG_SOURCE_DIR} ${stage}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CHMCMD} ${ARG_PROJECT}
    COMMAND ${CMAKE_COMMAND} -E copy ${stage}/${name} ${ARG_OUTPUT}
    DEPENDS ${sources}
    COMMENT "Compiling ${name}")
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
