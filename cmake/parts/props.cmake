# Prop timer, studio intro and tutorial: a test program of just these tests,
# for working on them while other parts of the shared test binary are
# half-written. Not built by default and not registered with ctest (the
# shared tarnhold_tests runs the same tests).
#   cmake --build <dir> --target tarnhold_props_tests && <dir>/tarnhold_props_tests
file(GLOB TARNHOLD_PROPS_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/ui/PropTimer_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/ui/PropOstrelIntro_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/progress/Tutorial_test.cpp)
add_executable(tarnhold_props_tests EXCLUDE_FROM_ALL ${TARNHOLD_PROPS_TEST_SOURCES})
target_include_directories(tarnhold_props_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tarnhold_props_tests PRIVATE ${TARNHOLD_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
target_compile_definitions(tarnhold_props_tests PRIVATE
  TARNHOLD_TEST_DIR="${CMAKE_SOURCE_DIR}/tests"
  TARNHOLD_BIN_DIR="${CMAKE_BINARY_DIR}")
