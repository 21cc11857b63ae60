// What the game does with a package the loader accepts, without a window. The game scene either finds every
// asset it looks up or refuses the package at start, naming the first missing one; and building every sprite and
// core the package holds and every multi-sprite the scene places, as the entity factory does, takes chunk slots
// and entities in proportion to the file: one slot per stored chunk, one entity per placed segment or head, and
// core counts that match the cells the sprite was built with.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Common/Assets/AssetLoader.h"
#include "Common/Assets/AssetValidation.h"
#include "Common/Assets/RequiredAssets.h"
#include "Engine/DestructibleSprite/Sprite.h"
#include "Engine/DestructibleSprite/SpriteChunkPool.h"
#include "Engine/EntityPool.h"
#include "Engine/Graphics/TextureAtlasPacked.h"
#include "Engine/Log.h"
#include "FuzzCheck.h"
#include "Game/Entities/GameEntityLists.h"
#include "Game/Factory/EntityFactory.h"
#include "Game/Scenes/ChunkPoolFit.h"
#include "Game/Scenes/GameScene.h"
#include "Game/Scenes/GameSceneAssets.h"
#include "Game/Scenes/PlacedMultiSprites.h"

namespace {

// A chunk pool and a sprite atlas as the game scene's.
SpriteChunkPool scene_chunk_pool() {
    return SpriteChunkPool(static_cast<uint32_t>(kSpriteChunkSize), GameScene::kChunkPoolAtlasSize,
                           GameScene::kChunkPoolLayers);
}

template <typename T>
bool resolves(const AssetPackage& package, std::string_view name) {
    try {
        package.get_by_name<T>(name);
        return true;
    } catch (const MissingAssetError&) {
        return false;
    }
}

bool lookup_resolves(const AssetPackage& package, const AssetName& asset) {
    switch (asset.kind) {
    case AssetKind::Image:
        return resolves<ImageAsset>(package, asset.name);
    case AssetKind::Font:
        return resolves<FontAsset>(package, asset.name);
    case AssetKind::Sprite:
        return resolves<SpriteAsset>(package, asset.name);
    case AssetKind::MultiSprite:
        return resolves<MultiSpriteAsset>(package, asset.name);
    case AssetKind::Particle:
        return resolves<ParticleAsset>(package, asset.name);
    }
    return false;
}

// The scene's start refuses the package naming the first missing asset, or every lookup it makes resolves.
void check_scene_lookups(const AssetPackage& package) {
    const AssetName* missing = first_missing_asset(package, scene_assets::kAll);
    if (missing != nullptr) {
        bool refused = false;
        try {
            require_assets(package, scene_assets::kAll);
        } catch (const MissingAssetError& error) {
            refused = error.wanted == missing->name && error.kind == asset_kind_name(missing->kind);
        }
        fuzz_check(refused, "a package lacking a scene asset is refused naming it", missing->name);
        return;
    }
    for (const AssetName& asset : scene_assets::kAll) {
        fuzz_check(lookup_resolves(package, asset), "every scene lookup resolves", asset.name);
    }
}

// Each sprite built alone, as a rock or a ship is: a slot per stored chunk, its counts as stored, and a core
// per stored core whose starting count is the sprite's cells of its type. One larger than the whole pool is
// placed by nothing (the scene's check refuses the package otherwise) and built by nothing.
void check_sprites(AssetPackage& package) {
    for (const SpriteAsset& asset : package.sprites.m_assets) {
        SpriteChunkPool chunks = scene_chunk_pool();
        if (asset.chunks.size() > chunks.slot_count()) {
            continue;
        }
        TextureAtlasPacked atlas(GameScene::kSpriteAtlasLayout);
        EntityPool pool;
        EntityFactory factory(&pool, &chunks, &atlas, &package);
        const Sprite sprite(chunks, asset, false);
        fuzz_check(chunks.slots_in_use() == asset.chunks.size(), "a sprite takes one chunk slot per stored chunk",
                   asset.metadata.name);
        fuzz_check(sprite.active_cell_count() == asset.activePixelCount && sprite.cell_counts_agree(),
                   "a built sprite counts the cells it holds", asset.metadata.name);
        const SpriteCoreSet cores = factory.build_sprite_layers(atlas, sprite.grid(), asset);
        fuzz_check(cores.cores.size() == asset.cores.size(), "a built sprite has the stored cores",
                   asset.metadata.name);
        for (const SpriteCore& core : cores.cores) {
            const uint32_t live = sprite.cell_type_info(core.type).active;
            fuzz_check(core.initial_cell_count >= 1 && static_cast<uint32_t>(core.initial_cell_count) == live,
                       "a core starts with the cells of its type",
                       fmt::format("{}: type {} starts with {}, holds {}", asset.metadata.name, core.type,
                                   core.initial_cell_count, live));
        }
    }
}

// Each multi-sprite the scene places, placed alone as the snake loader does: its parts resolve, an entity for
// each instance of a kind (0 a segment, 1 the head; other kinds make nothing) and, once placed, a chunk slot per
// stored chunk of those instances' parts.
void check_multi_sprites(AssetPackage& package) {
    for (const MultiSpriteAsset* multi : placed_multi_sprites(package)) {
        fuzz_check(multi->data.instances.size() <= static_cast<size_t>(kMaxMultiSpriteInstances),
                   "a placed multi-sprite has a bounded count of instances", multi->metadata.name);
        SpriteChunkPool chunks = scene_chunk_pool();
        size_t built = 0;
        size_t kept = 0;
        size_t made = 0;
        for (const MultiSpriteInstance& instance : multi->data.instances) {
            const std::string& part = multi->data.sprites.at(static_cast<size_t>(instance.sprite)).sprite;
            fuzz_check(resolves<SpriteAsset>(package, part), "every placed multi-sprite part resolves", part);
            const size_t stored = package.get_by_name<SpriteAsset>(part).chunks.size();
            built += stored;
            if (instance.type <= 1) {
                kept += stored;
                ++made;
            }
        }
        // As a sprite larger than the pool: the scene refuses a package whose loader would place it.
        if (built > chunks.slot_count()) {
            continue;
        }
        TextureAtlasPacked atlas(GameScene::kSpriteAtlasLayout);
        EntityPool pool;
        register_rock_entity_list(pool);
        register_game_entity_lists(pool);
        EntityFactory factory(&pool, &chunks, &atlas, &package);
        factory.create_multi_sprite(glm::vec2(0.0f), *multi);
        pool.flush();
        fuzz_check(chunks.slots_in_use() >= kept && chunks.slots_in_use() <= built,
                   "a placed multi-sprite holds the slots of the instances it made",
                   fmt::format("{}: {} slots in use, {} kept, {} built", multi->metadata.name, chunks.slots_in_use(),
                               kept, built));
        size_t entities = 0;
        for (const auto& list : pool.lists()) {
            entities += list->size();
        }
        fuzz_check(entities == made, "a placed multi-sprite makes one entity per segment or head",
                   multi->metadata.name);
        pool.clear();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    AssetLoadResult result = read_assets(in, "fuzz.bin");
    if (result.failed) {
        return 0;
    }
    check_scene_lookups(result.package);
    // The scene refuses at start a package holding a multi-sprite it places that cannot be placed safely.
    if (find_unplaceable_multi_sprite(result.package)) {
        return 0;
    }
    // The scene refuses at start a package of which its start or a loader places more than its whole chunk pool.
    if (!chunk_pool_overflow(result.package, scene_chunk_pool().slot_count()).empty()) {
        return 0;
    }
    check_sprites(result.package);
    check_multi_sprites(result.package);
    fuzz_check(log_depth() == 0, "every log scope is closed");
    return 0;
}
