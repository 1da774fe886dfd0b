# Release habits: the version in the programs, install rules and the Debian
# package.
#
#   cmake --install <build> --prefix <dir>   bin/tarnhold, bin/tarnhold-tool,
#                                            share/tarnhold/{data,generated},
#                                            share/doc/tarnhold
#   (cd <build> && cpack -G DEB)             tarnhold_<version>_<arch>.deb (the game)
#                                            tarnhold-tools_<version>_<arch>.deb
#                                            (tarnhold-tool, with the asset-review
#                                            code and its cairo/freetype/vorbis
#                                            libraries, which the game does not need)
#
# An installed program finds its data next to itself
# (<prefix>/bin/../share/tarnhold, see platform/core/Paths.h); from the build
# tree it uses the source data/ folder and <build>/generated. scripts/test-package
# builds the package from a Release build, unpacks it into a temporary root
# and runs the installed game headless.

# --- version: TarnholdVersion.h for the programs' --version and the game's records ---
set(TARNHOLD_VERSION_INCLUDE_DIR "${CMAKE_BINARY_DIR}/version-include")
configure_file("${CMAKE_SOURCE_DIR}/cmake/TarnholdVersion.h.in" "${TARNHOLD_VERSION_INCLUDE_DIR}/TarnholdVersion.h" @ONLY)
foreach(_program tarnhold tarnhold-tool tarnhold_game)
  target_include_directories(${_program} PRIVATE "${TARNHOLD_VERSION_INCLUDE_DIR}")
endforeach()

# --- install rules ---
include(GNUInstallDirs)
install(TARGETS tarnhold RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(TARGETS tarnhold-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/data/" DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnhold/data COMPONENT game)
# Only what the asset generator writes (tests may leave other files there).
foreach(_folder sprites animations sounds music)
  install(DIRECTORY "${TARNHOLD_GEN_DIR}/${_folder}" DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnhold/generated
          COMPONENT game)
endforeach()
install(FILES LICENSE README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnhold COMPONENT game)

# --- Debian package through CPack ---
set(CPACK_PACKAGE_NAME tarnhold)
set(CPACK_PACKAGE_VENDOR "The Tarnhold developers")
set(CPACK_PACKAGE_CONTACT "The Tarnhold developers <tarnhold-developers@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pirate-defence game for touch screens, mouse and keyboard")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Library packages come from the programs' ELF dependencies (dpkg-shlibdeps);
# the font is read as a file, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# One package per component: the game, and the tool for data authors and
# save repair, which reads the game's installed data.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game tools)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME tarnhold)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tarnhold-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "tarnhold (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "Tarnhold's tool for data authors: scene checks, asset review, save repair")
include(CPack)
