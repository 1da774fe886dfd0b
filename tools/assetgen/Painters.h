// The sprite painters of the generator, one per group of the game's art.
// Each draws its sprites into the set and writes the animations that use them
// into <root>/animations. The sprite names they produce are listed in
// docs/assets.md.
#pragma once

#include <filesystem>

#include "assetgen/Paint.h"

namespace assetgen {

/// Sea background, tiles, islands, rocks and the defence map's boundary ("Sea/...").
void paintSea(SpriteSet& set);
/// Pawn and the two masters in eight headings ("Pirates/..."), with their animations.
void paintPirates(SpriteSet& set, const std::filesystem::path& root);
/// Treasure chest frames and grade pictures, crates and wreck pieces.
void paintTreasureAndCrates(SpriteSet& set, const std::filesystem::path& root);
/// Tap ring, splash and explosion flip-books, particles, focus effect, muzzle flash.
void paintEffects(SpriteSet& set, const std::filesystem::path& root);
/// Cannons by gun in three sets, upgrade icon and timer, gauges, towers and their sites, move buttons.
void paintGunsAndDefence(SpriteSet& set);
/// Panels, buttons, slider, input field, level buttons and badges, coin, rows, studio icon, logo.
void paintUi(SpriteSet& set);
/// Avatar part sheets ("Avatar/<PartType>/<sheet>/<n>").
void paintAvatar(SpriteSet& set);

}  // namespace assetgen
