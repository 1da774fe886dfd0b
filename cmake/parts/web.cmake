# The web build (WebAssembly, Debian's emscripten): scripts/build-web
# configures this folder with emcmake into build-web/, where CMakeLists.txt
# includes only this part. Natively this part does nothing.
#
# One program, tarnhold.js + tarnhold.wasm, from the engine (without the SDL
# window and the libcurl transport; src/platform/web in their place), the
# game, and Box2D and zlib built from source (third_party/box2d and
# third_party/zlib, see their VERSION).
# The game's files are not linked in: scripts/build-web packs them (data/,
# the generated art and sound of a native build, the fonts) into the first
# download and the packs that follow it (scripts/web-site.js).
if(NOT EMSCRIPTEN)
  return()
endif()

set(_box2d "${CMAKE_SOURCE_DIR}/third_party/box2d/upstream")
if(NOT EXISTS "${_box2d}/.complete")
  message(FATAL_ERROR "Box2D's source is missing: run third_party/box2d/get-source (scripts/install-deps does)")
endif()
set(_zlib "${CMAKE_SOURCE_DIR}/third_party/zlib/upstream")
if(NOT EXISTS "${_zlib}/.complete")
  message(FATAL_ERROR "zlib's source is missing: run third_party/zlib/get-source (scripts/install-deps does)")
endif()
find_path(TARNHOLD_STB_DIR stb_truetype.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(TARNHOLD_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)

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

# zlib from Debian's source (the game records are gzip streams), built
# here like Box2D, so the build downloads nothing.
file(GLOB _zlib_sources "${_zlib}/*.c")
add_library(zlib_web STATIC ${_zlib_sources})
target_include_directories(zlib_web SYSTEM PUBLIC "${_zlib}")
# Its CRC tables made at the first use rather than shipped (tens of KB of
# the download that do not compress), and its code small.
target_compile_definitions(zlib_web PRIVATE DYNAMIC_CRC_TABLE)
target_compile_options(zlib_web PRIVATE -w -Oz)

# The project version for the game records' headers.
set(_version_include "${CMAKE_BINARY_DIR}/version-include")
configure_file("${CMAKE_SOURCE_DIR}/cmake/TarnholdVersion.h.in" "${_version_include}/TarnholdVersion.h" @ONLY)

file(GLOB_RECURSE _platform CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER _platform EXCLUDE REGEX "/src/platform/sdl/")
list(FILTER _platform EXCLUDE REGEX "/src/platform/net/HttpClient\\.cpp$")
file(GLOB_RECURSE _game CONFIGURE_DEPENDS src/game/*.cpp src/level/*.cpp src/pirates/*.cpp src/progress/*.cpp src/ui/*.cpp
  src/devtools/*.cpp)
add_executable(tarnhold ${_platform} ${_game})
set_target_properties(tarnhold PROPERTIES SUFFIX ".js")
target_include_directories(tarnhold PRIVATE src "${_version_include}")
target_include_directories(tarnhold SYSTEM PRIVATE "${CMAKE_SOURCE_DIR}/src/platform/web/compat" "${TARNHOLD_STB_DIR}" "${_hostinc}")
target_compile_definitions(tarnhold PRIVATE TARNHOLD_DATA_DIR="/data" TARNHOLD_GEN_DIR="/gen")
# WebAssembly's own exception handling: no cost until something throws (the
# JavaScript emulation of -fexceptions routes every call that may throw
# through JavaScript, which made each frame several times slower).
target_compile_options(tarnhold PRIVATE -fwasm-exceptions -Wall -Wextra -Wno-deprecated-experimental-coroutine $<$<BOOL:${TARNHOLD_WERROR}>:-Werror>)
target_link_libraries(tarnhold PRIVATE box2d_web zlib_web)

target_link_options(tarnhold PRIVATE
  -fwasm-exceptions
  # No bookkeeping of the GL errors the game never asks for.
  -sGL_TRACK_ERRORS=0
  # The heap grows as needed up to 256 MiB, what a phone's browser gives a
  # tab without trouble; every input's cost is bounded to fit in it (a
  # picture's pixels, a data file's size and depth, a sound's length).
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sMAXIMUM_MEMORY=268435456 -sTOTAL_STACK=4194304
  # The file system is filled by the page's packages (scripts/web-site.js).
  -sFETCH=1 -lidbfs.js -sFORCE_FILESYSTEM=1
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
  "-sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString,ccall,cwrap,addRunDependency,removeRunDependency]")
