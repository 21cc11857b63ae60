#pragma once
// Checks of the loaded values that later code indexes or divides by; the first problem found is reported
// with the asset that holds it.

#include <cstddef>

#include "Common/Assets/AssetPackage.h"
#include "Engine/Result.h"

// Largest chunk grid a sprite may declare. A cell's coordinates are squared in 32 bits for the sprite's mass
// (CellMoments), which holds below 46,341 cells a side; a sprite's chunk table, and the picture drawn from a
// background sprite, hold an entry per grid chunk and per grid cell.
inline constexpr int32_t kMaxSpriteChunksPerSide = 1024;
inline constexpr int64_t kMaxSpriteChunks = 65536;

// A placed multi-sprite builds one sprite per instance and one link per joint.
inline constexpr int32_t kMaxMultiSpriteInstances = 256;
inline constexpr int32_t kMaxMultiSpriteJoints = 1024;
// An instance lies at most this far (world units) from the place the multi-sprite is made at.
inline constexpr float kMaxMultiSpriteReach = 1000.0f;

// The loader's rules for one asset, which the asset builder applies to each asset it builds. Images have none:
// a picture the atlas cannot take is skipped there.
Result validate_sprite(const SpriteAsset& sprite);
// Holds only values the game can run (Common/Assets/ParticleLimits.h, which the asset builder applies too).
Result validate_particle(const ParticleAsset& particle);

// The rules a multi-sprite's user relies on when placing it, shared with the asset builder's source reader. A
// placement builds a sprite per instance and links a joint's two ends, so the counts bound its work.
Result validate_multi_sprite_instance_count(size_t count);
Result validate_multi_sprite_joint_count(size_t count);
// An instance is placed about the spot the multi-sprite is made at: a finite place within kMaxMultiSpriteReach.
Result validate_multi_sprite_place(glm::vec2 position, float angle);
// All of the above for `multi`, and every part, instance and joint it names resolves in `package`; an
// attachment point is a finite anchor on a sprite with cells. For a multi-sprite its user places: the loader
// carries every other one as stored.
Result validate_placeable_multi_sprite(const MultiSpriteAsset& multi, const AssetPackage& package);

// {"", false} when every asset passes; otherwise a message naming the first asset that fails.
Result validate_assets(const AssetPackage& package);
