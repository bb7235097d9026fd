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

# civitect_test(<name> SOURCES ... DEPS ... [NO_QT] [SERIAL] [TIMEOUT s])
# A GoogleTest program; every test case becomes one ctest test that runs in its
# own process with its own temporary CIVITECT_HOME (see tests/support).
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
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${props})
endfunction()
