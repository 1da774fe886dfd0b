# The game service (tarnhold-service): an event-driven HTTP server on
# Boost.Asio and Beast (header-only) with OpenSSL, storing names and games in
# SQLite or PostgreSQL. Its library is linked into the shared test program
# and into bench_service.

find_package(Boost 1.74 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)

file(GLOB TARNHOLD_SERVICE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/service/*.cpp)
add_library(tarnhold_service STATIC ${TARNHOLD_SERVICE_SOURCES})
target_include_directories(tarnhold_service PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(tarnhold_service PRIVATE
  TARNHOLD_SERVICE_HINTS="${CMAKE_SOURCE_DIR}/data/service/hints.json")
target_link_libraries(tarnhold_service
  PUBLIC nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE Boost::boost OpenSSL::SSL OpenSSL::Crypto SQLite::SQLite3 PostgreSQL::PostgreSQL ZLIB::ZLIB)
# Asio's own choices, fixed so that the library and the tests agree.
target_compile_definitions(tarnhold_service PUBLIC BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_USE_STD_STRING_VIEW)

file(GLOB TARNHOLD_SERVICE_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/service/*.cpp)
add_executable(tarnhold-service ${TARNHOLD_SERVICE_APP_SOURCES})
target_link_libraries(tarnhold-service PRIVATE tarnhold_service)

# tests/service/*.cpp are part of tarnhold_tests (the tests/ glob); they talk
# to the service library in-process and start tarnhold-service for crash tests.
target_link_libraries(tarnhold_tests PRIVATE tarnhold_service Boost::boost OpenSSL::SSL OpenSSL::Crypto SQLite::SQLite3
  PostgreSQL::PostgreSQL)
add_dependencies(tarnhold_tests tarnhold-service)
target_compile_definitions(tarnhold_tests PRIVATE
  TARNHOLD_SERVICE_BIN="$<TARGET_FILE:tarnhold-service>")

if(TARGET bench_service)
  target_link_libraries(bench_service PRIVATE tarnhold_service)
endif()

# The PostgreSQL tests get a server of their own from ctest: a fixture runs
# scripts/test-postgres before the first of them and again after the last,
# which stops the server and removes its folder. When TARNHOLD_TEST_POSTGRES
# names a server already, that one is used and none is started. This file is
# read by ctest after the test program's discovered tests, whose names it
# looks through.
string(MD5 TARNHOLD_TEST_PG_HASH "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${TARNHOLD_TEST_PG_HASH}" 0 12 TARNHOLD_TEST_PG_HASH)
set(TARNHOLD_TEST_PG_DIR "/tmp/tarnhold-pg-${TARNHOLD_TEST_PG_HASH}")
set(TARNHOLD_TEST_PG_SCRIPT "${CMAKE_SOURCE_DIR}/scripts/test-postgres")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/service_postgres_tests.cmake @ONLY CONTENT [=[
if(NOT DEFINED ENV{TARNHOLD_TEST_POSTGRES})
  add_test(service.postgres_start "@TARNHOLD_TEST_PG_SCRIPT@" start "@TARNHOLD_TEST_PG_DIR@")
  set_tests_properties(service.postgres_start PROPERTIES FIXTURES_SETUP tarnhold_postgres)
  add_test(service.postgres_stop "@TARNHOLD_TEST_PG_SCRIPT@" stop "@TARNHOLD_TEST_PG_DIR@")
  set_tests_properties(service.postgres_stop PROPERTIES FIXTURES_CLEANUP tarnhold_postgres)
  foreach(test IN LISTS tarnhold_tests_TESTS)
    if(test MATCHES "Postgres")
      set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED tarnhold_postgres ENVIRONMENT_MODIFICATION
        "TARNHOLD_TEST_POSTGRES=set:postgresql://postgres@/postgres?host=@TARNHOLD_TEST_PG_DIR@")
    endif()
  endforeach()
endif()
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/service_postgres_tests.cmake)

# The verifier (tarnhold-verify): the game's engine and data with the
# service's storage, replaying posted records headless. Its core is linked
# into the shared test program and bench_verify too.
add_library(tarnhold_verify_core OBJECT ${CMAKE_SOURCE_DIR}/src/app/verify/Verifier.cpp)
target_link_libraries(tarnhold_verify_core PUBLIC tarnhold_game tarnhold_service)
target_include_directories(tarnhold_verify_core PRIVATE "${TARNHOLD_VERSION_INCLUDE_DIR}")
add_executable(tarnhold-verify ${CMAKE_SOURCE_DIR}/src/app/verify/main.cpp)
target_link_libraries(tarnhold-verify PRIVATE tarnhold_verify_core ${TARNHOLD_LIBS} tarnhold_service)
target_link_libraries(tarnhold_tests PRIVATE tarnhold_verify_core)
add_dependencies(tarnhold_tests tarnhold-verify tarnhold)
target_compile_definitions(tarnhold_tests PRIVATE TARNHOLD_VERIFY_BIN="$<TARGET_FILE:tarnhold-verify>")
if(TARGET bench_verify)
  target_link_libraries(bench_verify PRIVATE tarnhold_verify_core tarnhold_service)
endif()
