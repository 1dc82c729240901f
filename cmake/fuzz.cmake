# libFuzzer targets over the core's own libraries.
#
# The fuzz build (TEMBRIN_FUZZ, clang) compiles the libraries with coverage and sanitizers and
# links one program per tests/fuzz/*_fuzz.cpp. The normal build's tests make that build in
# build/fuzz, then run each target for a bounded time from its seed corpus.
file(GLOB TEMBRIN_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)

if(TEMBRIN_FUZZ)
  foreach(f ${TEMBRIN_FUZZERS})
    get_filename_component(name ${f} NAME_WE)
    add_executable(${name} ${f})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE tembrin_output)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
  return()
endif()

find_program(CLANGXX clang++ REQUIRED)
set(TEMBRIN_FUZZ_BUILD ${CMAKE_BINARY_DIR}/fuzz)
set(TEMBRIN_FUZZ_TARGETS)
foreach(f ${TEMBRIN_FUZZERS})
  get_filename_component(name ${f} NAME_WE)
  list(APPEND TEMBRIN_FUZZ_TARGETS ${name})
endforeach()
string(REPLACE ";" " " targets "${TEMBRIN_FUZZ_TARGETS}")
add_test(NAME fuzz.build
  COMMAND sh -c "${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${TEMBRIN_FUZZ_BUILD} \
-DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMBRIN_FUZZ=ON >/dev/null \
&& ${CMAKE_COMMAND} --build ${TEMBRIN_FUZZ_BUILD} -j 4 --target ${targets}")
set_tests_properties(fuzz.build PROPERTIES TIMEOUT 900 FIXTURES_SETUP fuzz PROCESSORS 4)
foreach(name ${TEMBRIN_FUZZ_TARGETS})
  string(REGEX REPLACE "_fuzz$" "" seeds ${name})
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzz.sh ${TEMBRIN_FUZZ_BUILD}/${name}
      ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${seeds})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED fuzz)
endforeach()
