# Builds the web interface with Vite into the build folder, for the asset packer in config/. Any
# change of a source, the build configuration, the lock file or a cue file rebuilds it. The npm
# packages come from `npm ci` (scripts/setup.sh); the build never installs anything.
find_program(PARLUNE_NPM npm REQUIRED)
set(PARLUNE_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(PARLUNE_UI_OUT ${CMAKE_BINARY_DIR}/ui-dist)
file(GLOB_RECURSE parlune_ui_sources CONFIGURE_DEPENDS ${PARLUNE_UI_DIR}/src/*)
file(GLOB parlune_ui_cues CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/sounds/*.wav)
set(PARLUNE_UI_STAMP ${CMAKE_BINARY_DIR}/ui-dist.stamp)
add_custom_command(
  OUTPUT ${PARLUNE_UI_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env PARLUNE_UI_OUT_DIR=${PARLUNE_UI_OUT} PARLUNE_API_BASE_URL=https://${PARLUNE_API_HOST}
    PARLUNE_APP_SERVICE_BASE_URL=https://${PARLUNE_WEBAPP_HOST} PARLUNE_DOWNLOAD_HOST=${PARLUNE_DOWNLOAD_HOST}
    PARLUNE_IDENTIFIER=${PARLUNE_IDENTIFIER}
    ${PARLUNE_NPM} run --silent build
  COMMAND ${CMAKE_COMMAND} -E touch ${PARLUNE_UI_STAMP}
  WORKING_DIRECTORY ${PARLUNE_UI_DIR}
  DEPENDS ${parlune_ui_sources} ${parlune_ui_cues} ${PARLUNE_UI_DIR}/index.html ${PARLUNE_UI_DIR}/vite.config.ts
    ${PARLUNE_UI_DIR}/tsconfig.json ${PARLUNE_UI_DIR}/package.json ${PARLUNE_UI_DIR}/package-lock.json
  COMMENT "Building the web interface with Vite"
  VERBATIM)

if(PARLUNE_TESTS)
  # Vitest for the logic, then the built page in Chromium under the production policy. This folder
  # is configured before the test folders, so it enables testing for itself.
  enable_testing()
  # The browser keeps its profile and certificate store under HOME: give it a private one.
  set(parlune_ui_test_home ${CMAKE_BINARY_DIR}/ui-test-home)
  file(MAKE_DIRECTORY ${parlune_ui_test_home})
  add_test(NAME ui_npm_tests COMMAND ${CMAKE_COMMAND} -E env PARLUNE_UI_OUT_DIR=${PARLUNE_UI_OUT}
    HOME=${parlune_ui_test_home} XDG_CONFIG_HOME=${parlune_ui_test_home}/.config
    XDG_CACHE_HOME=${parlune_ui_test_home}/.cache npm_config_cache=${parlune_ui_test_home}/.npm
    PARLUNE_PAGE_POLICY_TOOL=$<TARGET_FILE:parlune-page-policy>
    PARLUNE_BRIDGE_READER_TOOL=$<TARGET_FILE:parlune-bridge-reader>
    PARLUNE_PAGE_ARTEFACTS=${CMAKE_BINARY_DIR}/page-artefacts ${PARLUNE_NPM} test
    WORKING_DIRECTORY ${PARLUNE_UI_DIR})
  set_tests_properties(ui_npm_tests PROPERTIES LABELS ui TIMEOUT 600)
  # The same build and unit tests on Debian 12's own Node 18 and npm 9 (fetched once into the
  # user's cache), from a clean install of the lock file in a copy under the build folder.
  add_test(NAME ui_node18_toolchain COMMAND bash ${PARLUNE_UI_DIR}/tests/node18_toolchain.sh
    ${CMAKE_BINARY_DIR}/ui-node18)
  set_tests_properties(ui_node18_toolchain PROPERTIES LABELS "ui;node18" TIMEOUT 600)
endif()
