# Build speed, for CI on a small machine (scripts/test turns these on; a
# developer's build keeps one object per source, which ccache serves best).
#
# TARNHOLD_UNITY     the engine and game libraries compiled as unity sources
#                    (eight .cpp files per compiler run), so the headers every
#                    file includes (the JSON library, the engine's) are parsed
#                    and their templates instantiated once per batch instead
#                    of once per file. A source that defines a file-local name
#                    another source of its batch defines too breaks that
#                    batch: rename one, or list it below to compile it alone.
# TARNHOLD_PCH       the test program's heavy headers (GoogleTest, the JSON
#                    library) precompiled once.
option(TARNHOLD_UNITY "Compile the engine and game libraries as unity sources" OFF)
option(TARNHOLD_PCH "Precompile the test program's heavy headers" OFF)

if(TARNHOLD_UNITY)
  set(_unity_targets tarnhold_platform tarnhold_game)
  set_target_properties(${_unity_targets} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # Sources that define a file-local name another source of their batch
  # defines too are compiled alone.
  set_source_files_properties(src/progress/MenuGlobalScoreboard.cpp
    DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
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
