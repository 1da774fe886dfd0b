# The HTTP client's name resolver: c-ares (Debian's libc-ares-dev), polled
# by the client without threads.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CARES REQUIRED IMPORTED_TARGET libcares)
target_link_libraries(tarnhold_platform PRIVATE PkgConfig::CARES)
