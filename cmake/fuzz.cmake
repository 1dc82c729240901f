# libFuzzer targets over the core's own libraries.
#
# The fuzz build (TEMBRIN_FUZZ, clang) compiles the libraries with coverage and sanitizers and
# links one program per tests/fuzz/*_fuzz.cpp. The normal build's tests make that build in
# build/fuzz, then run each target for a bounded time from its seed corpus.
file(GLOB TEMBRIN_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
# The layer each target links, when it is not the output layer.
set(TEMBRIN_FUZZ_LAYER_library_fuzz tembrin_fixture_library)
set(TEMBRIN_FUZZ_LAYER_show_files_fuzz tembrin_showfile)
set(TEMBRIN_FUZZ_LAYER_show_scan_fuzz tembrin_showfile)
set(TEMBRIN_FUZZ_LAYER_show_install_fuzz tembrin_playback)
set(TEMBRIN_FUZZ_LAYER_update_fuzz tembrin_update)
set(TEMBRIN_FUZZ_LAYER_usb_probe_fuzz tembrin_usbdmx)
# The host's request parser: its layer needs the built pages, so the target takes its source.
set(TEMBRIN_FUZZ_LAYER_http_request_fuzz tembrin_base)
set(TEMBRIN_FUZZ_SOURCES_http_request_fuzz ${CMAKE_SOURCE_DIR}/src/host/http_server.cpp)
# Inputs longer than run_fuzz.sh's default: a show's tables.
set(TEMBRIN_FUZZ_MAX_LEN_show_install_fuzz 16384)

if(TEMBRIN_FUZZ)
  foreach(f ${TEMBRIN_FUZZERS})
    get_filename_component(name ${f} NAME_WE)
    add_executable(${name} ${f})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    if(NOT DEFINED TEMBRIN_FUZZ_LAYER_${name})
      set(TEMBRIN_FUZZ_LAYER_${name} tembrin_output)
    endif()
    target_link_libraries(${name} PRIVATE ${TEMBRIN_FUZZ_LAYER_${name}})
    if(DEFINED TEMBRIN_FUZZ_SOURCES_${name})
      target_sources(${name} PRIVATE ${TEMBRIN_FUZZ_SOURCES_${name}})
    endif()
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
set_tests_properties(fuzz.build PROPERTIES TIMEOUT 900 FIXTURES_SETUP fuzz PROCESSORS 4
  LABELS fuzz)
foreach(name ${TEMBRIN_FUZZ_TARGETS})
  string(REGEX REPLACE "_fuzz$" "" seeds ${name})
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzz.sh ${TEMBRIN_FUZZ_BUILD}/${name}
      ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${seeds})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED fuzz LABELS fuzz)
  if(DEFINED TEMBRIN_FUZZ_MAX_LEN_${name})
    set_tests_properties(fuzz.${name} PROPERTIES
      ENVIRONMENT TEMBRIN_FUZZ_MAX_LEN=${TEMBRIN_FUZZ_MAX_LEN_${name}})
  endif()
endforeach()
