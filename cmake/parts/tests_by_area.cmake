# Test programs of one area each: for working on an area while another
# area's tests are half-written. Not built by default and not registered
# with ctest: the shared tarnhold_tests runs every one of these tests.
#   cmake --build <dir> --target tarnhold_menu_tests && <dir>/tarnhold_menu_tests
#
# With TARNHOLD_AREA_OBJECTS (scripts/test's clang build) each test source
# is compiled once for tarnhold_tests and every area program that runs it:
# the sources are split into object libraries by the set of area programs
# they belong to, and tarnhold_tests links those in place of the sources.
# Without it an area program compiles its own copies, so that building one
# does not wait for tarnhold_tests' settings (its precompiled headers).
option(TARNHOLD_AREA_OBJECTS "Compile the per-area test programs' sources once, shared with tarnhold_tests" OFF)

set(TARNHOLD_AREAS
  "tarnhold_media_tests:tests/platform/draw/*.cpp tests/platform/ui/*.cpp tests/platform/sound/*.cpp tests/platform/anim/*.cpp tests/platform/resources/*.cpp tests/platform/headless/*.cpp tests/platform/input/*.cpp"
  "tarnhold_net_tests:tests/platform/net/*.cpp tests/progress/GameApi_test.cpp"
  "tarnhold_towers_tests:tests/pirates/*.cpp"
  "tarnhold_ui_tests:tests/ui/*.cpp tests/level/CheatHandler_test.cpp tests/level/MusicPlayer_test.cpp tests/level/Recorder_test.cpp"
  "tarnhold_menu_tests:tests/ui/Menu*_test.cpp tests/progress/Menu*_test.cpp"
  "tarnhold_avatar_tests:tests/progress/PlayerAvatar*_test.cpp tests/progress/MenuAvatar*_test.cpp tests/progress/MainMenuHUD*_test.cpp"
  "tarnhold_props_tests:tests/ui/Prop*_test.cpp tests/ui/IntroAndMenuScenes_test.cpp tests/level/Tutorial_test.cpp")

# What a test source needs to compile and link, as tarnhold_tests has it
# once the parts before this one have added theirs.
function(tarnhold_test_settings target scope)
  target_include_directories(${target} ${scope} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} ${scope} ${TARNHOLD_DEV_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} ${scope}
    TARNHOLD_TEST_DIR="${CMAKE_SOURCE_DIR}/tests"
    TARNHOLD_BIN_DIR="${CMAKE_BINARY_DIR}")
  if(TARGET tarnhold_service)
    target_link_libraries(${target} ${scope} tarnhold_service Boost::boost OpenSSL::SSL OpenSSL::Crypto SQLite::SQLite3
      PostgreSQL::PostgreSQL)
  endif()
endfunction()

set(_area_names)
foreach(_area ${TARNHOLD_AREAS})
  string(REPLACE ":" ";" _parts "${_area}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _patterns)
  separate_arguments(_patterns UNIX_COMMAND "${_patterns}")
  set(_sources)
  foreach(_pattern ${_patterns})
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_pattern})
    list(APPEND _sources ${_found})
  endforeach()
  list(REMOVE_DUPLICATES _sources)
  set(_sources_${_name} ${_sources})
  list(APPEND _area_names ${_name})
endforeach()

if(NOT TARNHOLD_AREA_OBJECTS)
  foreach(_name ${_area_names})
    add_executable(${_name} EXCLUDE_FROM_ALL ${_sources_${_name}})
    tarnhold_test_settings(${_name} PRIVATE)
    target_link_libraries(${_name} PRIVATE GTest::gtest_main)
    # Scene tests read the generated art and sound.
    if(TARGET generated_assets)
      add_dependencies(${_name} generated_assets)
    endif()
  endforeach()
  return()
endif()

# Each source's key: the area programs it belongs to.
set(_all_sources)
foreach(_name ${_area_names})
  foreach(_source ${_sources_${_name}})
    string(MD5 _id "${_source}")
    list(APPEND _key_${_id} ${_name})
    list(APPEND _all_sources ${_source})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _all_sources)
set(_groups)
foreach(_source ${_all_sources})
  string(MD5 _id "${_source}")
  string(REPLACE ";" "+" _key "${_key_${_id}}")
  string(MD5 _group "${_key}")
  string(SUBSTRING "${_group}" 0 8 _group)
  if(NOT _group IN_LIST _groups)
    list(APPEND _groups ${_group})
    set(_members_${_group} ${_key_${_id}})
  endif()
  list(APPEND _group_sources_${_group} ${_source})
endforeach()

# The tests' settings that other parts gave tarnhold_tests (the asset
# readers, the service's program) come along through its own properties.
get_target_property(_test_definitions tarnhold_tests COMPILE_DEFINITIONS)
get_target_property(_test_includes tarnhold_tests INCLUDE_DIRECTORIES)
get_target_property(_test_libraries tarnhold_tests LINK_LIBRARIES)
list(FILTER _test_libraries EXCLUDE REGEX "^GTest::gtest_main$")
get_target_property(_test_sources tarnhold_tests SOURCES)
list(REMOVE_ITEM _test_sources ${_all_sources})
set_property(TARGET tarnhold_tests PROPERTY SOURCES ${_test_sources})
foreach(_group ${_groups})
  set(_library tarnhold_area_objects_${_group})
  add_library(${_library} OBJECT ${_group_sources_${_group}})
  target_compile_definitions(${_library} PRIVATE ${_test_definitions})
  target_include_directories(${_library} PRIVATE ${_test_includes})
  target_link_libraries(${_library} PRIVATE ${_test_libraries})
  target_link_libraries(tarnhold_tests PRIVATE ${_library})
  foreach(_name ${_members_${_group}})
    list(APPEND _objects_${_name} ${_library})
  endforeach()
endforeach()
foreach(_name ${_area_names})
  set(_objects)
  foreach(_library ${_objects_${_name}})
    list(APPEND _objects $<TARGET_OBJECTS:${_library}>)
  endforeach()
  add_executable(${_name} EXCLUDE_FROM_ALL ${_objects})
  target_link_libraries(${_name} PRIVATE ${_test_libraries} GTest::gtest_main)
  add_dependencies(${_name} ${_objects_${_name}})
  if(TARGET generated_assets)
    add_dependencies(${_name} generated_assets)
  endif()
endforeach()
