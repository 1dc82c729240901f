# Sanitized builds of the unit tests and the host, and the tests that run them.
#
# TEMBRIN_SANITIZE=address (AddressSanitizer with UndefinedBehaviorSanitizer) or thread
# (ThreadSanitizer) instruments everything the build compiles, with g++ and libstdc++. The normal
# build's tests make one such build in build/asan and one in build/tsan from the same tree, then
# run the chosen suites there through tests/sanitizers/run_sanitized.sh, which fails on any
# report, in the test program or in a host that a Python test starts.
set(TEMBRIN_SANITIZE "" CACHE STRING "Instrument the build: address (with undefined) or thread")
set_property(CACHE TEMBRIN_SANITIZE PROPERTY STRINGS "" address thread)
if(TEMBRIN_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(TEMBRIN_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
elseif(TEMBRIN_SANITIZE)
  message(FATAL_ERROR "TEMBRIN_SANITIZE is address or thread, not ${TEMBRIN_SANITIZE}")
endif()

# The suites that run threads: the output loop, the USB worker, discovery and "artnet-rx",
# autosave, the workers and the core's command thread, the shell's bridge to its main context,
# the host's HTTP server.
set(TEMBRIN_THREADED_SUITES "OutputLoop*:UsbOutputLoop*:Discovery*:ArtNetReceiver*:Autosave*:\
Worker*:StopSignal*:ManualClock*:CommandThread*:ApplicationTasks*:CommandBridge*:HttpServer*")
# With addresses and undefined behaviour checked, also the readers of outside input that have a
# fuzz target.
set(TEMBRIN_SANITIZED_SUITES_address "${TEMBRIN_THREADED_SUITES}:Base64*:ParseJson*:ShowRecords*:\
ShowInstall*:ParseLibraryIndex*:IndexRowFromItem*:InflateRaw*:Updater*:StartUpTest*:Enttec*:\
HttpHead*")
set(TEMBRIN_SANITIZED_SUITES_thread "${TEMBRIN_THREADED_SUITES}")
# What this build runs, when it is a sanitized one.
set(TEMBRIN_SANITIZED_SUITES "${TEMBRIN_SANITIZED_SUITES_${TEMBRIN_SANITIZE}}")
# Host tests whose commands run on the host's threads.
set(TEMBRIN_SANITIZED_HOST_TESTS test_protocol test_artnet_output test_discovery test_usb_dmx
  test_show_files test_http test_playback)

# tembrin_sources_with_suites(OUT FILTER FILES...): the files that define a test of a suite that
# FILTER ("Suite*:Other*") names, so that a sanitized build compiles no test it does not run.
function(tembrin_sources_with_suites out filter)
  string(REPLACE "*" "" names "${filter}")
  string(REPLACE ":" "|" names "${names}")
  set(kept)
  foreach(f ${ARGN})
    file(READ ${f} text)
    if(text MATCHES "\nTEST(_F|_P)?\\((${names})[A-Za-z0-9_]*,")
      list(APPEND kept ${f})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# tembrin_sanitizer_tests(NAME KIND): the sub-build build/NAME, its test programs run on the
# suites of KIND, and the host tests on its host.
function(tembrin_sanitizer_tests name kind)
  set(build ${CMAKE_BINARY_DIR}/${name})
  set(run ${CMAKE_SOURCE_DIR}/tests/sanitizers/run_sanitized.sh)
  set(filter "${TEMBRIN_SANITIZED_SUITES_${kind}}")
  # No optimisation and line tables only: the sub-builds compile fast and still report every
  # frame with its file and line. The pages are the parent's; tests are listed at run time.
  add_test(NAME sanitizer.${name}.build
    COMMAND sh -c "${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${build} \
-DTEMBRIN_SANITIZE=${kind} -DTEMBRIN_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
'-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1' -DTEMBRIN_UI_FROM=${CMAKE_BINARY_DIR} \
-DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null \
&& ${CMAKE_COMMAND} --build ${build} -j 4 --target tembrin_core_tests tembrin_shell_tests \
tembrin_host_tests tembrin-core-host refuse_udp_bind")
  set_tests_properties(sanitizer.${name}.build PROPERTIES TIMEOUT 1200 FIXTURES_SETUP ${name}
    PROCESSORS 4 LABELS "sanitizer;slow")

  set(tests)
  foreach(program core shell host)
    add_test(NAME sanitizer.${name}.${program}_tests
      COMMAND ${run} ${build}/tembrin_${program}_tests --gtest_filter=${filter})
    list(APPEND tests sanitizer.${name}.${program}_tests)
  endforeach()
  foreach(t ${TEMBRIN_SANITIZED_HOST_TESTS})
    add_test(NAME sanitizer.${name}.host.${t}
      COMMAND ${run} python3 ${CMAKE_SOURCE_DIR}/tests/host/${t}.py
        --host ${build}/tembrin-core-host --build ${build})
    list(APPEND tests sanitizer.${name}.host.${t})
  endforeach()
  set_tests_properties(${tests} PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED ${name}
    LABELS "sanitizer;slow")
endfunction()
