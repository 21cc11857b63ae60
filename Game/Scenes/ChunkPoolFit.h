#pragma once
// Whether what the test bed places at once fits the scene's chunk pool: each stored chunk of a placed sprite takes
// a slot, and a pool that runs out ends the game. The scene's start and each loader of the welcome panel place
// several sprites together (the ship included), so a package is refused when it is taken on if any of them would
// need more slots than the whole pool, not when that loader is clicked. A sprite or multi-sprite that nothing
// places is not judged.

#include <cstdint>
#include <string>

struct AssetPackage;
struct Loader;

// Chunks `loader` places with `package`; names it cannot resolve place nothing (the scene's list check refuses
// a package lacking them).
uint64_t placed_chunks(const AssetPackage& package, const Loader& loader);

struct ChunkPoolOverflow {
    // The scene's start or the first loader that needs more than the pool, naming it and the pool; empty when
    // each fits.
    std::string reason;
    // Of what that placement places, the sprite or multi-sprite that takes the most chunks (for naming its
    // source), and whether it is a multi-sprite.
    std::string largest;
    bool largest_is_multi_sprite = false;
};

ChunkPoolOverflow find_chunk_pool_overflow(const AssetPackage& package, uint64_t slots);

// find_chunk_pool_overflow's reason alone.
std::string chunk_pool_overflow(const AssetPackage& package, uint64_t slots);

// The slots of the game scene's chunk pool.
uint64_t scene_chunk_pool_slots();
