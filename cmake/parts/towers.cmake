# Towers, tower sites and the defence camera: a test program of just the
# pirates' tests, for working on them while other parts of the shared test
# binary are half-written. Not built by default and not registered with
# ctest (the shared tarnhold_tests runs the same tests).
#   cmake --build <dir> --target tarnhold_towers_tests && <dir>/tarnhold_towers_tests
file(GLOB TARNHOLD_TOWERS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/pirates/*.cpp)
add_executable(tarnhold_towers_tests EXCLUDE_FROM_ALL ${TARNHOLD_TOWERS_TEST_SOURCES})
target_include_directories(tarnhold_towers_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tarnhold_towers_tests PRIVATE ${TARNHOLD_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
target_compile_definitions(tarnhold_towers_tests PRIVATE
  TARNHOLD_TEST_DIR="${CMAKE_SOURCE_DIR}/tests"
  TARNHOLD_BIN_DIR="${CMAKE_BINARY_DIR}")
