include(GoogleTest)

# lw_add_test(<name> [DESKTOP] SOURCES <files...> LIBS <targets...> [PROPERTIES <ctest properties...>])
# Discovery runs when CTest starts (PRE_TEST), so building never needs Wine.
# PROPERTIES go to every discovered test; without a LABELS entry the tests are labelled "unit".
# DESKTOP: the tests use what every process of a Wine session shares (windows in front, synthetic input, the
# clipboard, the registry), so no two of them run at the same time.
function(lw_add_test name)
  cmake_parse_arguments(ARG "DESKTOP" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(ARG_DESKTOP)
    list(APPEND ARG_PROPERTIES RESOURCE_LOCK wine_desktop)
  endif()
  if(NOT "LABELS" IN_LIST ARG_PROPERTIES)
    list(APPEND ARG_PROPERTIES LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lw_flags GTest::gtest GTest::gtest_main)
  # The shared test support (tests/support) is included as "support/...".
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(WIN32)
    # Console subsystem so GoogleTest's output reaches CTest through Wine.
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${ARG_PROPERTIES})
endfunction()
