// A package is refused when one of its sprites, or one multi-sprite's instances together, need more chunk slots
// than the scene's pool has: placing it would end the game. Small pools stand in for the game's 32768 slots.

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "Common/Assets/AssetPackage.h"
#include "Game/Scenes/ChunkPoolFit.h"
#include "Game/Scenes/GameScene.h"
#include "Support/CaseNames.h"
#include "Support/PackageFiles.h"

namespace {

SpriteAsset sprite_of(const char* name, size_t chunks) {
    SpriteAsset sprite;
    sprite.metadata.name = name;
    sprite.chunks.resize(chunks);
    return sprite;
}

// Sprites "a" of 3 chunks and "b" of 5; the multi-sprite "m" places a, a and b: 11 chunks.
AssetPackage small_package() {
    AssetPackage package;
    package.sprites.m_assets.push_back(sprite_of("a", 3));
    package.sprites.m_assets.push_back(sprite_of("b", 5));
    MultiSpriteAsset multi;
    multi.metadata.name = "m";
    multi.data.sprites = {MultiSpritePart{"a", {}}, MultiSpritePart{"b", {}}};
    multi.data.instances = {MultiSpriteInstance{0}, MultiSpriteInstance{0}, MultiSpriteInstance{1}};
    package.multi_sprites.m_assets.push_back(multi);
    return package;
}

struct FitCase {
    const char* what;
    uint64_t slots;
    std::string reason;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.what; }

class ChunkPoolFit : public testing::TestWithParam<FitCase> {};

TEST_P(ChunkPoolFit, NamesTheFirstAssetLargerThanThePool) {
    EXPECT_EQ(chunk_pool_overflow(small_package(), GetParam().slots), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Pools, ChunkPoolFit,
                         testing::Values(FitCase{"room for the multi-sprite", 11, ""},
                                         FitCase{
                                             "room for each sprite, not the multi-sprite", 10,
                                             "multi-sprite \"m\" holds 11 chunks, more than the 10 of the chunk pool"},
                                         FitCase{"one chunk short of the larger sprite", 4,
                                                 "sprite \"b\" holds 5 chunks, more than the 4 of the chunk pool"}),
                         test_support::NameByWhat{});

TEST(ChunkPoolFit_, TheGamesOwnPackageFitsTheScenesPool) {
    GameScene scene;
    EXPECT_EQ(chunk_pool_overflow(test_support::built_package(), scene.chunk_pool().slot_count()), "");
}

} // namespace
