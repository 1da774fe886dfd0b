/*
 * Gives four painters empty bodies that draw nothing and ignore their arguments.
 */
#include "assetgen/Painters.h"
namespace assetgen {
void paintEffects(SpriteSet&, const std::filesystem::path&) {}
void paintGunsAndDefence(SpriteSet&) {}
void paintUi(SpriteSet&) {}
void paintAvatar(SpriteSet&) {}
}
