#pragma once
// Every asset the game scene looks up by name during its life: at start, in the loaders and the viewport
// menu, in the factory's ships and in the effects. The scene refuses a package that lacks any of them at
// start, and the asset builder's game check requires the same names; a lookup by a name not listed here is a
// fault the scene tests catch.

#include <array>
#include <string_view>

#include "Common/Assets/RequiredAssets.h"

namespace scene_assets {

// Particles. The muzzle's first: it is the first lookup of the start, and so the one a package without the
// game's assets is reported by.
inline constexpr std::string_view kCannonSpark = "game/particles/default_cannon_spark";
inline constexpr std::string_view kCannonSparkSmoke = "game/particles/default_cannon_spark_smoke";
inline constexpr std::string_view kExplosionSpark = "game/particles/explosion_spark";
inline constexpr std::string_view kExplosionSmoke = "game/particles/explosion_smoke";
inline constexpr std::string_view kPlayerCloud = "game/particles/player_cloud";
inline constexpr std::string_view kCellSpark = "engine/particles/spark";

// Item pictures.
inline constexpr std::string_view kItemCore = "game/item/core";
inline constexpr std::string_view kItemHealth = "game/item/health";

// Ships: the player's and the enemies' in enemy kind order.
inline constexpr std::string_view kPlayer = "Player";
inline constexpr std::array<std::string_view, 5> kEnemies = {"Enemy/Bomb", "Enemy/Fighter", "Enemy/Station",
                                                             "Enemy/Base", "Enemy/Boss1"};
inline constexpr std::string_view kFighter = kEnemies[1];
inline constexpr std::string_view kStation = kEnemies[2];

// Rocks of the start and the loaders; "hear" is spelled so.
inline constexpr std::string_view kCircle = "hello";
inline constexpr std::string_view kLargeStructure = "horrid";
inline constexpr std::array<std::string_view, 3> kShapes = {"game/shapes/hear", "game/shapes/star",
                                                            "game/shapes/hexagon"};
inline constexpr std::string_view kHalfChunk = "half_chunk";
inline constexpr std::string_view kFullChunk = "full_chunk";
inline constexpr std::string_view kFloor = "floor";
inline constexpr std::string_view kChunk = "Chunk";

// Pictures of the side panel, the pause menu and the background.
inline constexpr std::string_view kSidePanel = "game/ui/in_game_side_panel";
inline constexpr std::string_view kPauseMenu = "game/ui/in_game_pause_menu";
inline constexpr std::string_view kBackgroundSmoke = "game/sprite/smoke1";
inline constexpr std::string_view kBackgroundStar = "game/sprite/star";

// The multi-sprite of the snake loader and the viewport menu; its parts name their sprites themselves.
inline constexpr std::string_view kSnake = "snake";

inline constexpr auto kAll = std::to_array<AssetName>({
    {AssetKind::Particle, kCannonSpark},
    {AssetKind::Particle, kCannonSparkSmoke},
    {AssetKind::Particle, kExplosionSpark},
    {AssetKind::Particle, kExplosionSmoke},
    {AssetKind::Particle, kPlayerCloud},
    {AssetKind::Particle, kCellSpark},
    {AssetKind::Image, kItemCore},
    {AssetKind::Image, kItemHealth},
    {AssetKind::Sprite, kPlayer},
    {AssetKind::Sprite, kEnemies[0]},
    {AssetKind::Sprite, kEnemies[1]},
    {AssetKind::Sprite, kEnemies[2]},
    {AssetKind::Sprite, kEnemies[3]},
    {AssetKind::Sprite, kEnemies[4]},
    {AssetKind::Sprite, kCircle},
    {AssetKind::Sprite, kLargeStructure},
    {AssetKind::Sprite, kShapes[0]},
    {AssetKind::Sprite, kShapes[1]},
    {AssetKind::Sprite, kShapes[2]},
    {AssetKind::Sprite, kHalfChunk},
    {AssetKind::Sprite, kFullChunk},
    {AssetKind::Sprite, kFloor},
    {AssetKind::Sprite, kChunk},
    {AssetKind::Sprite, kSidePanel},
    {AssetKind::Sprite, kPauseMenu},
    {AssetKind::Sprite, kBackgroundSmoke},
    {AssetKind::Sprite, kBackgroundStar},
    {AssetKind::MultiSprite, kSnake},
});

} // namespace scene_assets
