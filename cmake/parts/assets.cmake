# Generated art, sound and music.
#
# tarnhold-assetgen (tools/assetgen) draws every sprite with cairo and
# synthesises every clip (stored as Ogg Vorbis); it runs during the build and writes into
# ${TARNHOLD_GEN_DIR}: sprites/ (+ manifest.json), animations/, sounds/
# (+ manifest.json, which also lists the music) and music/. It runs again only
# when the generator itself changes. Every program depends on its output.
#
# The generator is a host tool built with its own flags: optimised and without
# sanitizers even in the sanitizer build, so generation stays at a few seconds.
# The review code (contact sheet, clip listing) is compiled into tarnhold-tool
# and the tests with their normal flags.

find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisenc vorbisfile vorbis ogg)

set(TARNHOLD_ASSETGEN_DIR "${CMAKE_SOURCE_DIR}/tools/assetgen")
set(TARNHOLD_ASSETGEN_SOURCES
  ${TARNHOLD_ASSETGEN_DIR}/main.cpp
  ${TARNHOLD_ASSETGEN_DIR}/AssetFormat.cpp
  ${TARNHOLD_ASSETGEN_DIR}/Font.cpp
  ${TARNHOLD_ASSETGEN_DIR}/Paint.cpp
  ${TARNHOLD_ASSETGEN_DIR}/Shapes.cpp
  ${TARNHOLD_ASSETGEN_DIR}/PaintSea.cpp
  ${TARNHOLD_ASSETGEN_DIR}/PaintPirates.cpp
  ${TARNHOLD_ASSETGEN_DIR}/PaintTreasure.cpp
  ${TARNHOLD_ASSETGEN_DIR}/PaintEffects.cpp
  ${TARNHOLD_ASSETGEN_DIR}/PaintGuns.cpp
  ${TARNHOLD_ASSETGEN_DIR}/PaintUi.cpp
  ${TARNHOLD_ASSETGEN_DIR}/PaintAvatar.cpp
  ${TARNHOLD_ASSETGEN_DIR}/Synth.cpp
  ${TARNHOLD_ASSETGEN_DIR}/SoundSet.cpp
  ${TARNHOLD_ASSETGEN_DIR}/SoundEffects.cpp
  ${TARNHOLD_ASSETGEN_DIR}/Music.cpp)
set(TARNHOLD_ASSETREVIEW_SOURCES
  ${TARNHOLD_ASSETGEN_DIR}/AssetFormat.cpp
  ${TARNHOLD_ASSETGEN_DIR}/AssetReview.cpp
  ${TARNHOLD_ASSETGEN_DIR}/Font.cpp)

add_executable(tarnhold-assetgen ${TARNHOLD_ASSETGEN_SOURCES})
target_include_directories(tarnhold-assetgen PRIVATE "${CMAKE_SOURCE_DIR}/tools")
target_link_libraries(tarnhold-assetgen PRIVATE
  PkgConfig::CAIRO PkgConfig::FREETYPE PkgConfig::LIBPNG PkgConfig::VORBIS nlohmann_json::nlohmann_json Threads::Threads)
# Replace (not extend) the directory-wide options, which carry the sanitizers.
set(_assetgen_options -O2 -Wall -Wextra)
if(TARNHOLD_WERROR)
  list(APPEND _assetgen_options -Werror)
endif()
set_property(TARGET tarnhold-assetgen PROPERTY COMPILE_OPTIONS ${_assetgen_options})
set_property(TARGET tarnhold-assetgen PROPERTY LINK_OPTIONS "")

set(TARNHOLD_ASSET_OUTPUTS
  "${TARNHOLD_GEN_DIR}/sprites/manifest.json"
  "${TARNHOLD_GEN_DIR}/sounds/manifest.json")
add_custom_command(
  OUTPUT ${TARNHOLD_ASSET_OUTPUTS}
  COMMAND tarnhold-assetgen "${TARNHOLD_GEN_DIR}"
  DEPENDS tarnhold-assetgen
  COMMENT "Generating sprites, animations, sounds and music"
  VERBATIM)
add_custom_target(generated_assets DEPENDS ${TARNHOLD_ASSET_OUTPUTS})

foreach(_program tarnhold tarnhold_tests tarnhold-tool)
  add_dependencies(${_program} generated_assets)
endforeach()

# Review aids: `tarnhold-tool assets sheet|sounds`, and the tests' readers.
foreach(_program tarnhold-tool tarnhold_tests)
  target_sources(${_program} PRIVATE ${TARNHOLD_ASSETREVIEW_SOURCES})
  target_include_directories(${_program} PRIVATE "${CMAKE_SOURCE_DIR}/tools")
  target_link_libraries(${_program} PRIVATE PkgConfig::CAIRO PkgConfig::FREETYPE PkgConfig::VORBIS)
endforeach()
target_compile_definitions(tarnhold_tests PRIVATE
  TARNHOLD_ASSETGEN_EXE="$<TARGET_FILE:tarnhold-assetgen>")
