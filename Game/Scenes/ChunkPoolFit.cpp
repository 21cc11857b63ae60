#include "Game/Scenes/ChunkPoolFit.h"

#include <fmt/format.h>

#include "Common/Assets/AssetPackage.h"

std::string chunk_pool_overflow(const AssetPackage& package, uint64_t slots) {
    for (const SpriteAsset& sprite : package.sprites.m_assets) {
        if (sprite.chunks.size() > slots) {
            return fmt::format("sprite \"{}\" holds {} chunks, more than the {} of the chunk pool",
                               sprite.metadata.name, sprite.chunks.size(), slots);
        }
    }
    for (const MultiSpriteAsset& multi : package.multi_sprites.m_assets) {
        const MultiSprite& data = multi.data;
        uint64_t chunks = 0;
        for (const MultiSpriteInstance& instance : data.instances) {
            // The loader has checked the part indices and names; a miss places nothing.
            if (instance.sprite < 0 || static_cast<size_t>(instance.sprite) >= data.sprites.size()) {
                continue;
            }
            if (const SpriteAsset* part = package.sprites.find_by_name(data.sprites[instance.sprite].sprite)) {
                chunks += part->chunks.size();
            }
        }
        if (chunks > slots) {
            return fmt::format("multi-sprite \"{}\" holds {} chunks, more than the {} of the chunk pool",
                               multi.metadata.name, chunks, slots);
        }
    }
    return {};
}
