# Game-service client and HTTP layer.
#
# tarnhold_net_tests: the HTTP client, JSON reader, device id and game-service
# tests alone, for working on them while other parts of the shared test
# binary are mid-change. Not built by default and not registered with ctest
# (tarnhold_tests runs the same tests).
file(GLOB_RECURSE TARNHOLD_NET_TEST_SOURCES CONFIGURE_DEPENDS
  tests/platform/net/*.cpp tests/progress/GameApi_test.cpp)
add_executable(tarnhold_net_tests EXCLUDE_FROM_ALL ${TARNHOLD_NET_TEST_SOURCES})
target_include_directories(tarnhold_net_tests PRIVATE tests)
target_link_libraries(tarnhold_net_tests PRIVATE ${TARNHOLD_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
target_compile_definitions(tarnhold_net_tests PRIVATE
  TARNHOLD_TEST_DIR="${CMAKE_SOURCE_DIR}/tests"
  TARNHOLD_BIN_DIR="${CMAKE_BINARY_DIR}")
