# Every header under src/ compiles on its own: with TARNHOLD_HEADER_CHECK,
# the target tarnhold_header_check compiles one generated file per header
# that includes nothing but that header (the web backend's headers need
# emscripten and are left out). A header that leans on something its
# includer happened to include first fails here. Built by scripts/test in the
# clang build; each file is parsed only, so the whole check costs about as
# much as a few ordinary sources.
option(TARNHOLD_HEADER_CHECK "Build tarnhold_header_check: each header under src/ compiled alone" OFF)
if(NOT TARNHOLD_HEADER_CHECK)
  return()
endif()

file(GLOB_RECURSE _headers RELATIVE "${CMAKE_SOURCE_DIR}/src" CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*.h")
list(FILTER _headers EXCLUDE REGEX "^platform/web/")
set(_dir "${CMAKE_BINARY_DIR}/header-check")
set(_sources)
foreach(_header ${_headers})
  string(REGEX REPLACE "\\.h$" ".cpp" _source "${_dir}/${_header}")
  # Written only when missing or different, so a new configure rebuilds nothing.
  set(_text "#include \"${_header}\"\n")
  if(EXISTS "${_source}")
    file(READ "${_source}" _old)
  else()
    set(_old "")
  endif()
  if(NOT _old STREQUAL _text)
    file(WRITE "${_source}" "${_text}")
  endif()
  list(APPEND _sources "${_source}")
endforeach()

add_library(tarnhold_header_check OBJECT ${_sources})
target_include_directories(tarnhold_header_check PRIVATE "${CMAKE_SOURCE_DIR}/src")
target_include_directories(tarnhold_header_check SYSTEM PRIVATE "${TARNHOLD_STB_DIR}")
# The include folders and definitions the headers' own libraries get.
target_link_libraries(tarnhold_header_check PRIVATE tarnhold_devtools ${TARNHOLD_LIBS})
# The service's part is read after this one: its names resolve when the
# build is generated.
target_link_libraries(tarnhold_header_check PRIVATE tarnhold_service Boost::boost SQLite::SQLite3 PostgreSQL::PostgreSQL)
if(TARNHOLD_SDL)
  target_link_libraries(tarnhold_header_check PRIVATE SDL2::SDL2)
endif()
# Parsing is the check: no code, no debug information.
target_compile_options(tarnhold_header_check PRIVATE -fsyntax-only)
