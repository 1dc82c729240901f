# Builds the interface's pages (npm ci, vite build) into the build folder; sets TEMBRIN_UI_DIST and
# TEMBRIN_UI_STAMP. npm ci when the lock changes, vite build when ui/ changes.
set(TEMBRIN_NODE_DIR "" CACHE PATH
  "Folder whose node every interface step runs on (scripts/setup.sh makes BUILD/node-bin); empty: PATH's")
find_program(NPM npm REQUIRED)
# From this file's place, so that a project of the interface alone can include it too.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH UI_REPO)
set(UI_DIR ${UI_REPO}/ui)
set(TEMBRIN_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
set(TEMBRIN_UI_STAMP ${CMAKE_BINARY_DIR}/ui-build.stamp)
# A sanitized sub-build embeds the pages its parent build made.
set(TEMBRIN_UI_FROM "" CACHE PATH "Build folder whose built pages to embed instead of building them")
if(TEMBRIN_UI_FROM)
  set(TEMBRIN_UI_DIST ${TEMBRIN_UI_FROM}/ui-dist)
  set(TEMBRIN_UI_STAMP ${TEMBRIN_UI_FROM}/ui-build.stamp)
  return()
endif()
# npm and the tools it starts find node through PATH, so the chosen one goes first.
set(UI_ENV ${CMAKE_COMMAND} -E env)
if(TEMBRIN_NODE_DIR)
  list(APPEND UI_ENV --modify PATH=path_list_prepend:${TEMBRIN_NODE_DIR})
endif()

file(GLOB_RECURSE TEMBRIN_UI_INPUTS CONFIGURE_DEPENDS
  ${UI_DIR}/src/* ${UI_DIR}/public/* ${UI_DIR}/profiles/*)
list(APPEND TEMBRIN_UI_INPUTS ${UI_DIR}/index.html ${UI_DIR}/vite.config.ts ${UI_DIR}/tsconfig.json
  ${UI_DIR}/package.json)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/ui-npm-ci.stamp
  COMMAND ${UI_ENV} sh -c "[ node_modules/.package-lock.json -nt package-lock.json ] || ${NPM} ci --no-audit --no-fund"
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/ui-npm-ci.stamp
  DEPENDS ${UI_DIR}/package.json ${UI_DIR}/package-lock.json
  WORKING_DIRECTORY ${UI_DIR}
  COMMENT "Installing the interface's packages"
  VERBATIM)
add_custom_command(
  OUTPUT ${TEMBRIN_UI_STAMP} ${TEMBRIN_UI_DIST}/index.html
  COMMAND ${UI_ENV} ${NPM} run build --silent --
    --logLevel warn --outDir ${TEMBRIN_UI_DIST} --emptyOutDir
  COMMAND ${CMAKE_COMMAND} -E touch ${TEMBRIN_UI_STAMP}
  DEPENDS ${CMAKE_BINARY_DIR}/ui-npm-ci.stamp ${TEMBRIN_UI_INPUTS}
  WORKING_DIRECTORY ${UI_DIR}
  COMMENT "Building the interface's pages"
  VERBATIM)

if(TEMBRIN_TESTS)
  # The set-up's choice of Node, and the pages built on it, with an old node first on PATH.
  add_test(NAME setup.node_choice
    COMMAND python3 ${UI_REPO}/tests/scripts/test_node_choice.py
      --build ${CMAKE_BINARY_DIR} --cmake ${CMAKE_COMMAND})
  set_tests_properties(setup.node_choice PROPERTIES TIMEOUT 600)
endif()
