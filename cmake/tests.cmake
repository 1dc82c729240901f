# Unit tests (a core binary without GTK, a shell binary), host and window tests, fuzzing, benchmarks.
find_package(GTest REQUIRED)
include(GoogleTest)

# Tests reach every folder: they check each layer from outside.
file(GLOB_RECURSE TEMBRIN_CORE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
list(FILTER TEMBRIN_CORE_TEST_SOURCES EXCLUDE REGEX "/tests/(shell|host)/")
# A sanitized build compiles only the files of the suites it runs (cmake/sanitizers.cmake).
if(TEMBRIN_SANITIZE)
  tembrin_sources_with_suites(TEMBRIN_CORE_TEST_SOURCES "${TEMBRIN_SANITIZED_SUITES}"
    ${TEMBRIN_CORE_TEST_SOURCES})
endif()
add_executable(tembrin_core_tests ${TEMBRIN_CORE_TEST_SOURCES})
target_include_directories(tembrin_core_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tembrin_core_tests PRIVATE tembrin_app GTest::gtest GTest::gtest_main
  GTest::gmock)
gtest_discover_tests(tembrin_core_tests DISCOVERY_TIMEOUT 60)

file(GLOB TEMBRIN_SHELL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/shell/*_test.cpp)
if(TEMBRIN_SANITIZE)
  tembrin_sources_with_suites(TEMBRIN_SHELL_TEST_SOURCES "${TEMBRIN_SANITIZED_SUITES}"
    ${TEMBRIN_SHELL_TEST_SOURCES})
endif()
add_executable(tembrin_shell_tests ${TEMBRIN_SHELL_TEST_SOURCES})
target_include_directories(tembrin_shell_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tembrin_shell_tests PRIVATE tembrin_shell GTest::gtest GTest::gtest_main
  GTest::gmock)
gtest_discover_tests(tembrin_shell_tests DISCOVERY_TIMEOUT 60)

# The host's own parts (its HTTP server); the host's integration tests are the Python ones below.
file(GLOB TEMBRIN_HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*_test.cpp)
if(TEMBRIN_SANITIZE)
  tembrin_sources_with_suites(TEMBRIN_HOST_TEST_SOURCES "${TEMBRIN_SANITIZED_SUITES}"
    ${TEMBRIN_HOST_TEST_SOURCES})
endif()
add_executable(tembrin_host_tests ${TEMBRIN_HOST_TEST_SOURCES})
target_include_directories(tembrin_host_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tembrin_host_tests PRIVATE tembrin_host GTest::gtest GTest::gtest_main)
gtest_discover_tests(tembrin_host_tests DISCOVERY_TIMEOUT 60)

# The shell with a small test page in place of the console's pages, for the bridge checks.
file(GLOB TEMBRIN_PROBE_PAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/shell/page/*)
embed_table(probe_pages PROBE_PAGES_SOURCE COMPRESS
  DEPENDS ${TEMBRIN_PROBE_PAGE} ROOTS ${CMAKE_SOURCE_DIR}/tests/shell/page)
tembrin_program(tembrin-shell-probe shell tests/shell/probe_main.cpp ${PROBE_PAGES_SOURCE})

# Preloaded by host tests that need a core without Art-Net: every IPv4 datagram bind fails.
add_library(refuse_udp_bind MODULE tests/support/refuse_udp_bind.cpp)
target_link_libraries(refuse_udp_bind PRIVATE ${CMAKE_DL_LIBS})

file(GLOB TEMBRIN_HOST_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/test_*.py)
foreach(t ${TEMBRIN_HOST_TESTS})
  get_filename_component(name ${t} NAME_WE)
  add_test(NAME host.${name}
    COMMAND python3 ${t} --host $<TARGET_FILE:tembrin-core-host> --build ${CMAKE_BINARY_DIR})
  set_tests_properties(host.${name} PROPERTIES TIMEOUT 600)
endforeach()

# The fixture library converter, on small files and on the whole package, into temporary folders;
# its output is also read back through the host.
file(GLOB TEMBRIN_TOOL_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/tools/test_*.py)
foreach(t ${TEMBRIN_TOOL_TESTS})
  get_filename_component(name ${t} NAME_WE)
  add_test(NAME tools.${name}
    COMMAND python3 ${t} --host $<TARGET_FILE:tembrin-core-host> --build ${CMAKE_BINARY_DIR})
  set_tests_properties(tools.${name} PROPERTIES TIMEOUT 600)
endforeach()

# The window under Xvfb: the real program, and the probe with its test page.
file(GLOB TEMBRIN_SHELL_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/shell/test_*.py)
foreach(t ${TEMBRIN_SHELL_TESTS})
  get_filename_component(name ${t} NAME_WE)
  add_test(NAME shell.${name}
    COMMAND python3 ${t} --program $<TARGET_FILE:tembrin-dmx>
      --probe $<TARGET_FILE:tembrin-shell-probe> --build ${CMAKE_BINARY_DIR})
  set_tests_properties(shell.${name} PROPERTIES TIMEOUT 300 PROCESSORS 2)
endforeach()

include(cmake/fuzz.cmake)
tembrin_sanitizer_tests(asan address)
tembrin_sanitizer_tests(tsan thread)

find_package(benchmark REQUIRED)
file(GLOB TEMBRIN_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
foreach(b ${TEMBRIN_BENCHES})
  get_filename_component(name ${b} NAME_WE)
  add_executable(${name} ${b})
  target_link_libraries(${name} PRIVATE tembrin_app benchmark::benchmark benchmark::benchmark_main)
  # Benchmarks build their inputs with the tests' own fixtures.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
endforeach()

# The layering holds in the build: a layer's include root reaches the folders below it only.
add_test(NAME layering.playback_cannot_include_app
  COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${TEMBRIN_LAYER_ROOTS}/playback
    ${CMAKE_SOURCE_DIR}/tests/layering/playback_includes_app.cpp)
set_tests_properties(layering.playback_cannot_include_app PROPERTIES
  PASS_REGULAR_EXPRESSION "app/app_state.hpp: No such file or directory")
add_test(NAME layering.playback_includes_records
  COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${TEMBRIN_LAYER_ROOTS}/playback
    ${CMAKE_SOURCE_DIR}/tests/layering/playback_includes_records.cpp)

# The checks of .clang-tidy over the core and the front-ends. Compiler warnings are g++'s to
# give (-w): clang's own would differ.
find_program(RUN_CLANG_TIDY NAMES run-clang-tidy run-clang-tidy-14 REQUIRED)
add_test(NAME tidy.src
  COMMAND ${RUN_CLANG_TIDY} -quiet -extra-arg=-w -p ${CMAKE_BINARY_DIR} -j 4
    ${CMAKE_SOURCE_DIR}/src/)
set_tests_properties(tidy.src PROPERTIES TIMEOUT 900 PROCESSORS 4 LABELS slow)
