/*
 * Checks whether everything that one placement (the scene's start or a single test-bed loader)
 * creates at once fits in the sprite chunk pool. step_chunks turns each load step into the stored
 * chunk count of its sprite or multi-sprite, and placed_chunks adds these up for a loader.
 * find_chunk_pool_overflow tests the start first and then each loader in order, and returns the
 * first one over the limit together with its largest step. scene_chunk_pool_slots reads the limit
 * from a pool built with the scene's own constants.
 */
#include "Game/Scenes/ChunkPoolFit.h"

#include <fmt/format.h>

#include "Common/Assets/AssetPackage.h"
#include "Engine/DestructibleSprite/SpriteChunkPool.h"
#include "Game/Scenes/GameScene.h"
#include "Game/Scenes/GameSceneAssets.h"
#include "Game/Scenes/TestBedLoaders.h"

namespace {

// A name the package lacks counts as zero chunks rather than failing.
uint64_t sprite_chunks(const AssetPackage& package, std::string_view name) {
    const SpriteAsset* sprite = package.sprites.find_by_name(name);
    return sprite != nullptr ? sprite->chunks.size() : 0;
}

// The factory builds a sprite for every instance whose part index resolves, whatever the instance's type.
uint64_t multi_sprite_chunks(const AssetPackage& package, std::string_view name) {
    const MultiSpriteAsset* multi = package.multi_sprites.find_by_name(name);
    if (multi == nullptr) {
        return 0;
    }
    const MultiSprite& data = multi->data;
    uint64_t chunks = 0;
    for (const MultiSpriteInstance& instance : data.instances) {
        // A negative or out-of-range part index is skipped. With three parts, an instance pointing
        // at part 3 adds nothing.
        if (instance.sprite >= 0 && static_cast<size_t>(instance.sprite) < data.sprites.size()) {
            chunks += sprite_chunks(package, data.sprites[static_cast<size_t>(instance.sprite)].sprite);
        }
    }
    return chunks;
}

uint64_t step_chunks(const AssetPackage& package, const LoadStep& step) {
    switch (step.kind) {
    case LoadStep::Player:
        return sprite_chunks(package, scene_assets::kPlayer);
    case LoadStep::Enemy:
        // An enemy index past kEnemies counts zero. Because of that it can never beat most (which
        // starts at 0) below, so the kEnemies.at there never sees a bad index.
        return step.enemy < scene_assets::kEnemies.size() ? sprite_chunks(package, scene_assets::kEnemies[step.enemy])
                                                          : 0;
    case LoadStep::Rock:
        return sprite_chunks(package, step.asset);
    case LoadStep::Snake:
        return multi_sprite_chunks(package, step.asset);
    }
    // Reached only for a kind the switch does not list, which places nothing.
    return 0;
}

} // namespace

uint64_t placed_chunks(const AssetPackage& package, const Loader& loader) {
    uint64_t chunks = 0;
    for (const LoadStep& step : loader.steps) {
        chunks += step_chunks(package, step);
    }
    return chunks;
}

ChunkPoolOverflow find_chunk_pool_overflow(const AssetPackage& package, uint64_t slots) {
    const auto too_many = [&](const Loader& loader, const std::string& who) {
        ChunkPoolOverflow overflow;
        const uint64_t chunks = placed_chunks(package, loader);
        // A total equal to the slot count still fits: 32768 chunks against 32768 slots leaves
        // reason empty.
        if (chunks <= slots) {
            return overflow;
        }
        overflow.reason =
            fmt::format("{} places {} chunks at once, more than the {} of the sprite chunk pool", who, chunks, slots);
        uint64_t most = 0;
        for (const LoadStep& step : loader.steps) {
            // Strict comparison, so among equally large steps the first keeps the name, and a step
            // with zero chunks is never named.
            if (const uint64_t own = step_chunks(package, step); own > most) {
                most = own;
                overflow.largest_is_multi_sprite = step.kind == LoadStep::Snake;
                overflow.largest = step.kind == LoadStep::Player  ? std::string(scene_assets::kPlayer)
                                   : step.kind == LoadStep::Enemy ? std::string(scene_assets::kEnemies.at(step.enemy))
                                                                  : std::string(step.asset);
            }
        }
        return overflow;
    };
    // The start is judged before any loader, and the first overflow found ends the search.
    if (ChunkPoolOverflow overflow = too_many(scene_start_placement(), "the scene's start"); !overflow.reason.empty()) {
        return overflow;
    }
    for (const Loader& loader : test_bed_loaders()) {
        if (ChunkPoolOverflow overflow = too_many(loader, fmt::format("the loader \"{}\"", loader.label));
            !overflow.reason.empty()) {
            return overflow;
        }
    }
    return {};
}

std::string chunk_pool_overflow(const AssetPackage& package, uint64_t slots) {
    return find_chunk_pool_overflow(package, slots).reason;
}

uint64_t scene_chunk_pool_slots() {
    // Built with the same arguments as GameScene's constructor, so the count matches the scene's
    // pool without needing a scene.
    return SpriteChunkPool(static_cast<uint32_t>(kSpriteChunkSize), GameScene::kChunkPoolAtlasSize,
                           GameScene::kChunkPoolLayers)
        .slot_count();
}
