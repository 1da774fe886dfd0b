# The game's folders depend one way (tests/layers/check-game-layers.sh has
# the order): a lower folder including a higher one fails this test.
add_test(NAME game_layers
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/layers/check-game-layers.sh ${CMAKE_SOURCE_DIR})
