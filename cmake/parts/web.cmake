# The web build (WebAssembly, Debian's emscripten): scripts/build-web
# configures this folder with emcmake into build-web/, where CMakeLists.txt
# includes only this part. Natively this part does nothing.
#
# One program, tarnhold.js + tarnhold.wasm + tarnhold.data, from the engine
# (without the SDL window and the libcurl transport; src/platform/web in
# their place), the game, and Box2D built from source (third_party/box2d,
# see its VERSION). The data file packs data/, the generated art and sound
# (TARNHOLD_WEB_GEN_DIR, made by a native build) and the DejaVu fonts.
if(NOT EMSCRIPTEN)
  return()
endif()

set(TARNHOLD_WEB_GEN_DIR "" CACHE PATH "Generated assets (the generated/ folder of a native build)")
if(NOT EXISTS "${TARNHOLD_WEB_GEN_DIR}/sprites/manifest.json")
  message(FATAL_ERROR "TARNHOLD_WEB_GEN_DIR must name a native build's generated/ folder (scripts/build-web makes one)")
endif()
set(_box2d "${CMAKE_SOURCE_DIR}/third_party/box2d/upstream")
if(NOT EXISTS "${_box2d}/.complete")
  message(FATAL_ERROR "Box2D's source is missing: run third_party/box2d/get-source (scripts/install-deps does)")
endif()
find_path(TARNHOLD_STB_DIR stb_truetype.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(TARNHOLD_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(TARNHOLD_FONT_DIR /usr/share/fonts/truetype/dejavu)

# Only nlohmann/ of the host's include folder: a header include of
# /usr/include would mix the host's C library into the web one.
set(_hostinc "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${_hostinc}")
file(CREATE_LINK "${TARNHOLD_JSON_DIR}/nlohmann" "${_hostinc}/nlohmann" SYMBOLIC)

file(GLOB_RECURSE _box2d_sources "${_box2d}/src/*.cpp")
add_library(box2d_web STATIC ${_box2d_sources})
target_include_directories(box2d_web SYSTEM PUBLIC "${_box2d}/include")
target_include_directories(box2d_web PRIVATE "${_box2d}/src")
target_compile_options(box2d_web PRIVATE -w)

file(GLOB_RECURSE _platform CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER _platform EXCLUDE REGEX "/src/platform/sdl/")
list(FILTER _platform EXCLUDE REGEX "/src/platform/net/HttpClient\\.cpp$")
file(GLOB_RECURSE _game CONFIGURE_DEPENDS src/game/*.cpp src/level/*.cpp src/pirates/*.cpp src/progress/*.cpp src/ui/*.cpp
  src/devtools/*.cpp)
add_executable(tarnhold ${_platform} ${_game})
set_target_properties(tarnhold PROPERTIES SUFFIX ".js")
target_include_directories(tarnhold PRIVATE src)
target_include_directories(tarnhold SYSTEM PRIVATE "${CMAKE_SOURCE_DIR}/src/platform/web/compat" "${TARNHOLD_STB_DIR}" "${_hostinc}")
target_compile_definitions(tarnhold PRIVATE TARNHOLD_DATA_DIR="/data" TARNHOLD_GEN_DIR="/gen")
# WebAssembly's own exception handling: no cost until something throws (the
# JavaScript emulation of -fexceptions routes every call that may throw
# through JavaScript, which made each frame several times slower).
target_compile_options(tarnhold PRIVATE -fwasm-exceptions -Wall -Wextra -Wno-deprecated-experimental-coroutine $<$<BOOL:${TARNHOLD_WERROR}>:-Werror>)
target_link_libraries(tarnhold PRIVATE box2d_web)

set(_fonts)
file(GLOB _font_files "${TARNHOLD_FONT_DIR}/DejaVuSans*.ttf")
foreach(f ${_font_files})
  get_filename_component(n "${f}" NAME)
  if(n MATCHES "^DejaVuSans(-Bold)?\\.ttf$")
    list(APPEND _fonts "--preload-file" "${f}@${TARNHOLD_FONT_DIR}/${n}")
  endif()
endforeach()
string(JOIN " " _preload
  --preload-file "${CMAKE_SOURCE_DIR}/data@/data"
  --preload-file "${TARNHOLD_WEB_GEN_DIR}@/gen"
  ${_fonts})
target_link_options(tarnhold PRIVATE
  -fwasm-exceptions
  # No bookkeeping of the GL errors the game never asks for.
  -sGL_TRACK_ERRORS=0
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=4194304
  -sFETCH=1 -lidbfs.js
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
  "-sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString,ccall,cwrap]"
  "SHELL:${_preload}")
