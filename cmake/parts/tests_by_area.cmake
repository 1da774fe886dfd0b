# Test programs of one area each: for working on an area while another
# area's tests are half-written. Not built by default and not registered
# with ctest: the shared tarnhold_tests runs every one of these tests.
#   cmake --build <dir> --target tarnhold_menu_tests && <dir>/tarnhold_menu_tests

function(tarnhold_area_tests name)
  set(sources)
  foreach(pattern ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${pattern})
    list(APPEND sources ${found})
  endforeach()
  add_executable(${name} EXCLUDE_FROM_ALL ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${TARNHOLD_DEV_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TARNHOLD_TEST_DIR="${CMAKE_SOURCE_DIR}/tests"
    TARNHOLD_BIN_DIR="${CMAKE_BINARY_DIR}")
  # The game-service client's tests run a real service in-process.
  if(TARGET tarnhold_service)
    target_link_libraries(${name} PRIVATE tarnhold_service Boost::boost OpenSSL::SSL OpenSSL::Crypto SQLite::SQLite3
      PostgreSQL::PostgreSQL)
  endif()
  # Scene tests read the generated art and sound.
  if(TARGET generated_assets)
    add_dependencies(${name} generated_assets)
  endif()
endfunction()

tarnhold_area_tests(tarnhold_media_tests
  tests/platform/draw/*.cpp tests/platform/ui/*.cpp tests/platform/sound/*.cpp
  tests/platform/anim/*.cpp tests/platform/resources/*.cpp tests/platform/headless/*.cpp
  tests/platform/input/*.cpp)
tarnhold_area_tests(tarnhold_net_tests tests/platform/net/*.cpp tests/progress/GameApi_test.cpp)
tarnhold_area_tests(tarnhold_towers_tests tests/pirates/*.cpp)
tarnhold_area_tests(tarnhold_ui_tests
  tests/ui/*.cpp tests/level/CheatHandler_test.cpp tests/level/MusicPlayer_test.cpp tests/level/Recorder_test.cpp)
tarnhold_area_tests(tarnhold_menu_tests tests/ui/Menu*_test.cpp tests/progress/Menu*_test.cpp)
tarnhold_area_tests(tarnhold_avatar_tests
  tests/progress/PlayerAvatar*_test.cpp tests/progress/MenuAvatar*_test.cpp tests/progress/MainMenuHUD*_test.cpp)
tarnhold_area_tests(tarnhold_props_tests
  tests/ui/Prop*_test.cpp tests/ui/IntroAndMenuScenes_test.cpp tests/level/Tutorial_test.cpp)
