# Media layer (drawing, UI, sound, animation, resources; SDL and headless
# backends).
#
# tarnhold_media_tests: the media tests alone, for working on the media layer
# while other parts of the shared test binary are mid-change. Not built by
# default and not registered with ctest (tarnhold_tests runs the same tests).
file(GLOB_RECURSE TARNHOLD_MEDIA_TEST_SOURCES CONFIGURE_DEPENDS
  tests/platform/draw/*.cpp tests/platform/ui/*.cpp tests/platform/sound/*.cpp
  tests/platform/anim/*.cpp tests/platform/resources/*.cpp tests/platform/headless/*.cpp
  tests/platform/input/*.cpp)
add_executable(tarnhold_media_tests EXCLUDE_FROM_ALL ${TARNHOLD_MEDIA_TEST_SOURCES})
target_include_directories(tarnhold_media_tests PRIVATE tests)
target_link_libraries(tarnhold_media_tests PRIVATE tarnhold_platform GTest::gtest GTest::gmock GTest::gtest_main)
target_compile_definitions(tarnhold_media_tests PRIVATE
  TARNHOLD_TEST_DIR="${CMAKE_SOURCE_DIR}/tests"
  TARNHOLD_BIN_DIR="${CMAKE_BINARY_DIR}")
