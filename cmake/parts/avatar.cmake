# Player avatar, avatar menus and coin display: a test program of just these
# tests, for working on them while other parts of the shared test binary are
# half-written. Not built by default and not registered with ctest (the
# shared tarnhold_tests runs the same tests).
#   cmake --build <dir> --target tarnhold_avatar_tests && <dir>/tarnhold_avatar_tests
file(GLOB TARNHOLD_AVATAR_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/ui/PlayerAvatar*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/ui/MenuAvatar*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/ui/MainMenuHUD*_test.cpp)
add_executable(tarnhold_avatar_tests EXCLUDE_FROM_ALL ${TARNHOLD_AVATAR_TEST_SOURCES})
target_include_directories(tarnhold_avatar_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tarnhold_avatar_tests PRIVATE ${TARNHOLD_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
target_compile_definitions(tarnhold_avatar_tests PRIVATE
  TARNHOLD_TEST_DIR="${CMAKE_SOURCE_DIR}/tests"
  TARNHOLD_BIN_DIR="${CMAKE_BINARY_DIR}")
