# libFuzzer targets for the engine's text inputs (clang only), beside the
# save-reader fuzzer in save.cmake: input recordings (replays) and scene
# data. Both run the engine and the game's component types, built here a
# second time with coverage and the sanitizers (the game's own libraries
# stay as they are). ctest runs each as long as the save fuzzer.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(TARNHOLD_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_library(tarnhold_fuzz_engine OBJECT ${TARNHOLD_PLATFORM_SOURCES} ${TARNHOLD_GAME_SOURCES})
  target_include_directories(tarnhold_fuzz_engine PUBLIC src)
  target_include_directories(tarnhold_fuzz_engine SYSTEM PRIVATE "${TARNHOLD_STB_DIR}")
  # The game's records name the build's version (release.cmake writes the
  # header there; that part is read after this one).
  target_include_directories(tarnhold_fuzz_engine PRIVATE "${CMAKE_BINARY_DIR}/version-include")
  target_compile_options(tarnhold_fuzz_engine PRIVATE ${TARNHOLD_FUZZ_FLAGS})
  # What the engine library links and defines, as other parts leave it
  # (read when the build is generated, after every part).
  target_link_libraries(tarnhold_fuzz_engine PUBLIC $<TARGET_PROPERTY:tarnhold_platform,LINK_LIBRARIES>)
  target_compile_definitions(tarnhold_fuzz_engine
    PUBLIC $<TARGET_PROPERTY:tarnhold_platform,INTERFACE_COMPILE_DEFINITIONS>)

  foreach(target replay scene)
    if(target STREQUAL "replay")
      set(source ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayFuzz_test.cpp)
    else()
      set(source ${CMAKE_SOURCE_DIR}/tests/fuzz/SceneDataFuzz_test.cpp)
    endif()
    add_executable(tarnhold_fuzz_${target} ${source})
    target_include_directories(tarnhold_fuzz_${target} PRIVATE src tests)
    target_compile_definitions(tarnhold_fuzz_${target} PRIVATE TARNHOLD_LIBFUZZER)
    target_compile_options(tarnhold_fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined
                           -fno-sanitize-recover=undefined)
    target_link_options(tarnhold_fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(tarnhold_fuzz_${target} PRIVATE tarnhold_fuzz_engine)
    set(corpus ${CMAKE_BINARY_DIR}/fuzz-${target}-corpus)
    file(MAKE_DIRECTORY ${corpus})
    # New inputs go into the first folder (in the build tree); the second
    # only seeds it. As long as save.fuzz_reader runs (-max_total_time).
    if(target STREQUAL "replay")
      set(seeds ${CMAKE_SOURCE_DIR}/tests/fuzz/replay-seeds)
    else()
      set(seeds ${CMAKE_SOURCE_DIR}/data/templates/level)
    endif()
    add_test(NAME fuzz.${target}
      COMMAND tarnhold_fuzz_${target} -max_total_time=20 -rss_limit_mb=1024 -timeout=5 -max_len=65536
              ${corpus} ${seeds})
    set_tests_properties(fuzz.${target} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
