# Helpers shared by every folder of the project.
include(GoogleTest)

set(VANTOREL_WARNINGS -Wall -Wextra)
# CI turns warnings in the project's own code into errors (.ci/run sets it);
# third-party headers come in through -isystem and are not affected, and a
# user's build with another compiler is not stopped by a new warning.
option(VANTOREL_WERROR "Treat warnings in the project's own code as errors" OFF)
if(VANTOREL_WERROR)
  list(APPEND VANTOREL_WARNINGS -Werror)
endif()

# Files are compiled in batches: the files of one library or test program
# include much the same headers (Qt, the form layer, GoogleTest and the
# fixtures), and a batch parses and instantiates them once for all its
# files. -DVANTOREL_UNITY=OFF compiles every file on its own (a check that
# each includes what it uses). A file's names at namespace scope, anonymous
# namespace included, must therefore not repeat a name of another file of
# its library or program (docs/build.md).
option(VANTOREL_UNITY "Compile the files of a library or program in batches" ON)
set(VANTOREL_UNITY_BATCH 8 CACHE STRING "Files per batch")

# vantorel_batches(<target>): the target's files compile in batches.
function(vantorel_batches target)
  if(NOT VANTOREL_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                        UNITY_BUILD_BATCH_SIZE ${VANTOREL_UNITY_BATCH})
  # A type in a file's anonymous namespace is then in the batch's main
  # file, which GCC would take for a header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Test code is compiled without optimisation and without debug tables: it
# is glue around the product, which keeps the project's build type in the
# libraries the tests link, so the tests still test the optimised product.
# A sanitizer's report keeps its line numbers.
if(VANTOREL_SANITIZE)
  set(VANTOREL_TEST_CODE_FLAGS -O0 -g1)
else()
  set(VANTOREL_TEST_CODE_FLAGS -O0 -g0)
endif()

# vantorel_library(<target> [DEPS <targets...>] [SOURCES <files...>])
# A library of the .cpp files in the calling folder (or SOURCES when given).
# Headers are included by their path from the project root:
#   #include "platform/runtime/convert.h"
function(vantorel_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    # Headers only (so far).
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${VANTOREL_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  vantorel_batches(${target})
endfunction()

# vantorel_tests(<prefix> DEPS <targets...>)
# Builds the test files of the calling folder into one executable per label:
#   *_test.cpp       unit  (plain, in-process)
#   *_peer_test.cpp  peer  (talks to a real program no one here wrote)
#   *_gui_test.cpp   gui   (offscreen Qt)
#   *_root_test.cpp  root  (needs root or capabilities)
#   *_x11_test.cpp   x11   (a private X server: real windows driven by real
#                           mouse and key events through the X server)
# Each test case becomes its own ctest entry, so `ctest -j` spreads them.
function(vantorel_tests prefix)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(label unit peer gui root x11)
    set(files "")
    foreach(f ${all})
      get_filename_component(n ${f} NAME)
      if(n MATCHES "_peer_test\\.cpp$")
        set(l peer)
      elseif(n MATCHES "_gui_test\\.cpp$")
        set(l gui)
      elseif(n MATCHES "_root_test\\.cpp$")
        set(l root)
      elseif(n MATCHES "_x11_test\\.cpp$")
        set(l x11)
      else()
        set(l unit)
      endif()
      if(l STREQUAL label)
        list(APPEND files ${f})
      endif()
    endforeach()
    if(files)
      set(exe ${prefix}_${label}_tests)
      add_executable(${exe} ${files})
      set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      target_compile_options(${exe} PRIVATE ${VANTOREL_WARNINGS} ${VANTOREL_TEST_CODE_FLAGS})
      target_link_libraries(${exe} PRIVATE ${ARG_DEPS} vantorel_testing GTest::gmock)
      vantorel_batches(${exe})
      set(env "QT_QPA_PLATFORM=offscreen")
      # A sanitizer build runs several times slower. A test on a desktop
      # of its own mostly waits on the display and the program it drives,
      # so `make test` runs more of them at once than there are cores
      # (docs/build.md): each takes one of ctest's slots where the others
      # take two, and has the room to finish beside them.
      set(timeout 120)
      set(slots 2)
      if(label STREQUAL "x11")
        set(timeout 300)
        set(slots 1)
      endif()
      if(VANTOREL_SANITIZE)
        set(timeout 900)
      endif()
      gtest_discover_tests(${exe}
        TEST_PREFIX "${prefix}."
        PROPERTIES LABELS ${label} ENVIRONMENT "${env}" TIMEOUT ${timeout} PROCESSORS ${slots}
                   FIXTURES_REQUIRED vantorel_suite
        DISCOVERY_TIMEOUT 60)
    endif()
  endforeach()
endfunction()

# vantorel_benchmark(<target> SOURCES <files...> DEPS <targets...>)
function(vantorel_benchmark target)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_options(${target} PRIVATE ${VANTOREL_WARNINGS})
  # Peers' scripts are found in the source tree, wherever the build folder is.
  target_compile_definitions(${target} PRIVATE VANTOREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The project's entry point: a scratch folder for the run, work at its end
  # (bench/support/bench_main.h).
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} vantorel_bench_main)
endfunction()
