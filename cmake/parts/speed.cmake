# Build speed, for CI on a small machine (scripts/test turns these on; a
# developer's build keeps one object per source, which ccache serves best).
#
# TARNHOLD_UNITY     the engine, game and devtools libraries compiled as
#                    unity sources (a few .cpp files per compiler run), so the
#                    headers every file includes (the JSON library, the
#                    engine's) are parsed and their templates instantiated
#                    once per batch instead of once per file.
# TARNHOLD_PCH       the test program's heavy headers (GoogleTest, the JSON
#                    library) precompiled once.
option(TARNHOLD_UNITY "Compile the engine, game and devtools libraries as unity sources" OFF)
option(TARNHOLD_PCH "Precompile the test program's heavy headers" OFF)

if(TARNHOLD_UNITY)
  set(_unity_targets tarnhold_platform tarnhold_game tarnhold_devtools)
  if(TARGET tarnhold_platform_sdl)
    list(APPEND _unity_targets tarnhold_platform_sdl)
  endif()
  set_target_properties(${_unity_targets} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # GCC takes a class in a .cpp file that holds a member of an
  # anonymous-namespace type for one in a header once the .cpp is included
  # into the unity source; in a single file it is fine.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    foreach(_target ${_unity_targets})
      target_compile_options(${_target} PRIVATE -Wno-subobject-linkage)
    endforeach()
  endif()
endif()

if(TARNHOLD_PCH)
  target_precompile_headers(tarnhold_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>)
endif()
