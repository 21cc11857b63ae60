#pragma once
// Whether every sprite of a package can be placed at all: each stored chunk takes a slot of the scene's chunk
// pool, and a pool that runs out ends the game. A package holding a sprite (or a multi-sprite, whose instances
// are placed together) larger than the whole pool is refused when it is taken on, not when a loader first
// places that sprite.

#include <cstdint>
#include <string>

struct AssetPackage;

// Why `package` cannot be placed in a pool of `slots` chunks: the first sprite or multi-sprite that needs more.
// Empty when each one fits on its own.
std::string chunk_pool_overflow(const AssetPackage& package, uint64_t slots);
