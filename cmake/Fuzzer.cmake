# Included by a fuzz folder built as a project of its own (cmake -S <folder>,
# with clang, as the fuzz tests do; see civitect_fuzz_test):
#
#   civitect_fuzzer(<target> SOURCES <files> QT <components> LIBS <targets>)
#
# makes the libFuzzer binary <target> from the folder's <target>.cpp and the
# suite's own files it reads (paths below the repository's root), with
# AddressSanitizer and UBSan.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_AUTOMOC OFF)
get_filename_component(CIVITECT_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(civitect_fuzzer target)
  cmake_parse_arguments(ARG "" "" "SOURCES;QT;LIBS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CIVITECT_ROOT}/)
  set(qt)
  if(ARG_QT)
    find_package(Qt6 REQUIRED COMPONENTS ${ARG_QT})
    list(TRANSFORM ARG_QT PREPEND Qt6:: OUTPUT_VARIABLE qt)
  endif()
  add_executable(${target} ${target}.cpp ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${CIVITECT_ROOT})
  target_link_libraries(${target} PRIVATE ${qt} ${ARG_LIBS})
  target_compile_options(${target} PRIVATE -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
