#pragma once
// Checks of the loaded values that later code indexes or divides by; the first problem found is reported
// with the asset that holds it.

#include "Common/Assets/AssetPackage.h"
#include "Engine/Result.h"

// Largest chunk grid a sprite may declare: its chunk table holds one entry per grid chunk.
inline constexpr int32_t kMaxSpriteChunksPerSide = 1024;
inline constexpr int64_t kMaxSpriteChunks = 65536;

// The longest side every OpenGL 4.5 driver's textures hold.
inline constexpr int32_t kMaxImageSide = 16384;

// A placed multi-sprite builds one sprite per instance and one link per joint.
inline constexpr int32_t kMaxMultiSpriteInstances = 256;
inline constexpr int32_t kMaxMultiSpriteJoints = 1024;
// An instance lies at most this far (world units) from the place the multi-sprite is made at.
inline constexpr float kMaxMultiSpriteReach = 1000.0f;

Result validate_image(const ImageAsset& image);
// Holds only values the game can run (Common/Assets/ParticleLimits.h, which the asset builder applies too).
Result validate_particle(const ParticleAsset& particle);
Result validate_sprite(const SpriteAsset& sprite);
// Part of validate_image: each side at most kMaxImageSide.
Result validate_image_size(const ImageAsset& image);
// Parts of validate_sprite: the groups' root cells, and each core against the cells of its type.
Result validate_sprite_groups(const SpriteAsset& sprite);
Result validate_sprite_cores(const SpriteAsset& sprite);
// Part of validate_multi_sprite: counts, places and attachment points against the parts' sprites.
Result validate_multi_sprite_sizes(const MultiSpriteAsset& multi, const AssetPackage& package);
// Needs the package for the part names, which must name sprites in it.
Result validate_multi_sprite(const MultiSpriteAsset& multi, const AssetPackage& package);

// {"", false} when every asset passes; otherwise a message naming the first asset that fails.
Result validate_assets(const AssetPackage& package);
