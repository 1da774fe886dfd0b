# Soak: the bot plays the open-waters level for two minutes of game time in
# this build and checks that memory stays flat and the game exits cleanly
# (scripts/soak; with no argument it runs an hour of game time).
add_test(NAME soak_short COMMAND ${CMAKE_SOURCE_DIR}/scripts/soak 120 ${CMAKE_BINARY_DIR})
set_tests_properties(soak_short PROPERTIES TIMEOUT 900 LABELS soak)
