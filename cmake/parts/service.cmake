# The game service (tarnhold-service): an HTTP server on cpp-httplib with
# OpenSSL, storing names and games in SQLite or PostgreSQL. Its library is
# linked into the shared test program and into bench_service.

find_package(PkgConfig REQUIRED)
pkg_check_modules(TARNHOLD_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(OpenSSL REQUIRED)

file(GLOB TARNHOLD_SERVICE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/service/*.cpp)
add_library(tarnhold_service STATIC ${TARNHOLD_SERVICE_SOURCES})
target_include_directories(tarnhold_service PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(tarnhold_service PRIVATE
  TARNHOLD_SERVICE_HINTS="${CMAKE_SOURCE_DIR}/data/service/hints.json")
target_link_libraries(tarnhold_service
  PUBLIC nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE PkgConfig::TARNHOLD_HTTPLIB OpenSSL::SSL OpenSSL::Crypto SQLite::SQLite3 PostgreSQL::PostgreSQL)

file(GLOB TARNHOLD_SERVICE_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/service/*.cpp)
add_executable(tarnhold-service ${TARNHOLD_SERVICE_APP_SOURCES})
target_link_libraries(tarnhold-service PRIVATE tarnhold_service)

# tests/service/*.cpp are part of tarnhold_tests (the tests/ glob); they talk
# to the service library in-process and start tarnhold-service for crash tests.
target_link_libraries(tarnhold_tests PRIVATE tarnhold_service PkgConfig::TARNHOLD_HTTPLIB SQLite::SQLite3 PostgreSQL::PostgreSQL)
add_dependencies(tarnhold_tests tarnhold-service)
target_compile_definitions(tarnhold_tests PRIVATE
  TARNHOLD_SERVICE_BIN="$<TARGET_FILE:tarnhold-service>")

if(TARGET bench_service)
  target_link_libraries(bench_service PRIVATE tarnhold_service)
endif()
