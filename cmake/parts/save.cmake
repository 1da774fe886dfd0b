# Save files: round trips with the reference serialiser on Mono, and a
# coverage-guided fuzzer for the stream reader when building with clang.

# --- round trips with Mono's BinaryFormatter ---
# Mono must be installed (scripts/install-deps installs mono-runtime and
# mono-mcs). Without it the test still exists and fails, saying what is missing.
find_program(TARNHOLD_MONO mono)
find_program(TARNHOLD_MCS mcs)
add_test(NAME save.mono_round_trip
  COMMAND ${CMAKE_COMMAND}
    -DMONO=${TARNHOLD_MONO} -DMCS=${TARNHOLD_MCS}
    -DTOOL=$<TARGET_FILE:tarnhold-tool>
    -DSOURCE=${CMAKE_SOURCE_DIR}/tests/progress/mono/SaveReference.cs
    -DWORK=${CMAKE_BINARY_DIR}/save-mono
    -P ${CMAKE_SOURCE_DIR}/tests/progress/mono/RoundTrip.cmake)
set_tests_properties(save.mono_round_trip PROPERTIES TIMEOUT 300)

# --- libFuzzer target for the stream reader (clang only) ---
# The gtest binary always runs a bounded random-mutation test of the reader;
# with clang this adds a coverage-guided run of the same entry point, seeded
# with the Mono-written files, for a short time.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  file(GLOB TARNHOLD_FUZZ_SAVE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/platform/save/*.cpp
    ${CMAKE_SOURCE_DIR}/src/progress/SaveData.cpp)
  add_executable(tarnhold_fuzz_save
    ${CMAKE_SOURCE_DIR}/tests/progress/SaveDataFuzz_test.cpp
    ${TARNHOLD_FUZZ_SAVE_SOURCES}
    ${CMAKE_SOURCE_DIR}/src/platform/core/Assert.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/core/Files.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/core/Log.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/core/Notice.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/core/Paths.cpp)
  target_include_directories(tarnhold_fuzz_save PRIVATE src tests)
  target_compile_definitions(tarnhold_fuzz_save PRIVATE TARNHOLD_LIBFUZZER
    TARNHOLD_DATA_DIR="${TARNHOLD_DATA_DIR}" TARNHOLD_GEN_DIR="${TARNHOLD_GEN_DIR}")
  target_compile_options(tarnhold_fuzz_save PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(tarnhold_fuzz_save PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(tarnhold_fuzz_save PRIVATE nlohmann_json::nlohmann_json)
  # New inputs go into the first folder (in the build tree); the Mono-written
  # files only seed it.
  set(TARNHOLD_FUZZ_SAVE_CORPUS ${CMAKE_BINARY_DIR}/fuzz-save-corpus)
  file(MAKE_DIRECTORY ${TARNHOLD_FUZZ_SAVE_CORPUS})
  add_test(NAME save.fuzz_reader
    COMMAND tarnhold_fuzz_save -max_total_time=20 -rss_limit_mb=1024 -timeout=5
            ${TARNHOLD_FUZZ_SAVE_CORPUS} ${CMAKE_SOURCE_DIR}/tests/progress/mono/golden)
  set_tests_properties(save.fuzz_reader PROPERTIES TIMEOUT 120)
endif()
