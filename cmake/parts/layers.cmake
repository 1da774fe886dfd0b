# Layers the build enforces.
#
# Include roots: the engine (every target built only from src/platform/) sees
# a generated folder that holds nothing but a `platform` link to
# src/platform, so an engine file that includes game code does not compile.
# Game targets and everything that links them see src/ as well. Include lines
# stay as they are ("platform/core/World.h" on both sides).
#
# The layering check (scripts/check-layers) reads every #include line of the
# tree: SDL, Box2D and curl only in the engine and its tests, engine tests
# without game code, internal headers only inside their folder. It is also
# run against a tree of known violations, so a rule that stops catching
# anything fails too.

set(TARNHOLD_ENGINE_INCLUDE_DIR "${CMAKE_BINARY_DIR}/engine-include")
file(MAKE_DIRECTORY "${TARNHOLD_ENGINE_INCLUDE_DIR}")
if(NOT EXISTS "${TARNHOLD_ENGINE_INCLUDE_DIR}/platform")
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/platform" "${TARNHOLD_ENGINE_INCLUDE_DIR}/platform" SYMBOLIC)
endif()

# An engine target is one whose sources all lie in src/platform/.
function(tarnhold_is_engine_target target out)
  get_target_property(_sources ${target} SOURCES)
  set(_engine FALSE)
  if(_sources)
    set(_engine TRUE)
    foreach(_source ${_sources})
      cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
      string(FIND "${_source}" "${CMAKE_SOURCE_DIR}/src/platform/" _at)
      if(NOT _at EQUAL 0)
        set(_engine FALSE)
      endif()
    endforeach()
  endif()
  set(${out} ${_engine} PARENT_SCOPE)
endfunction()

# Swaps src/ for the engine root in a target's own and public include folders.
function(tarnhold_use_engine_root target)
  foreach(_property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(_dirs ${target} ${_property})
    if(_dirs)
      list(TRANSFORM _dirs REPLACE "^${CMAKE_SOURCE_DIR}/src/?$" "${TARNHOLD_ENGINE_INCLUDE_DIR}")
      set_property(TARGET ${target} PROPERTY ${_property} ${_dirs})
    endif()
  endforeach()
endfunction()

get_property(_targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
set(TARNHOLD_ENGINE_TARGETS)
foreach(_target ${_targets})
  get_target_property(_type ${_target} TYPE)
  if(_type MATCHES "LIBRARY$")
    tarnhold_is_engine_target(${_target} _engine)
    if(_engine)
      tarnhold_use_engine_root(${_target})
      list(APPEND TARNHOLD_ENGINE_TARGETS ${_target})
    endif()
  endif()
endforeach()
if(NOT TARNHOLD_ENGINE_TARGETS)
  message(FATAL_ERROR "layers.cmake: no engine library found (a library built only from src/platform/)")
endif()
# The game sees src/ (its own folders and the engine through "platform/...").
target_include_directories(tarnhold_game PUBLIC "${CMAKE_SOURCE_DIR}/src")

add_test(NAME layers.includes COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_SOURCE_DIR})
add_test(NAME layers.check_catches_violations COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-layers --self-test)

# The game's folders depend one way (tests/layers/check-game-layers.sh has
# the order): a lower folder including a higher one fails this test.
add_test(NAME game_layers
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/layers/check-game-layers.sh ${CMAKE_SOURCE_DIR})
add_test(NAME game_layers.check_catches_violations
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/layers/check-game-layers.sh --self-test)
