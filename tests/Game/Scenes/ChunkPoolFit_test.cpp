// A package is refused when what the scene's start or one loader of the welcome panel places together needs more
// chunk slots than the scene's pool has: that placement would end the game. A small pool of 10 slots stands in
// for the game's 32768, over a package where every sprite the test bed places holds one chunk and the snake one
// instance of a one-chunk part; each row makes one asset larger so that exactly one placement no longer fits.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "Common/Assets/AssetPackage.h"
#include "Game/Scenes/ChunkPoolFit.h"
#include "Game/Scenes/GameScene.h"
#include "Game/Scenes/GameSceneAssets.h"
#include "Support/CaseNames.h"
#include "Support/PackageFiles.h"

namespace {

constexpr uint64_t kSlots = 10;

SpriteAsset& add_sprite(AssetPackage& package, std::string_view name, size_t chunks) {
    SpriteAsset sprite;
    sprite.metadata.name = std::string(name);
    sprite.chunks.resize(chunks);
    package.sprites.m_assets.push_back(std::move(sprite));
    return package.sprites.m_assets.back();
}

void resize_sprite(AssetPackage& package, std::string_view name, size_t chunks) {
    for (SpriteAsset& sprite : package.sprites.m_assets) {
        if (sprite.metadata.name == name) {
            sprite.chunks.resize(chunks);
        }
    }
}

// Every sprite the start and the loaders place, of one chunk; the snake places one instance of "snake/part".
AssetPackage one_chunk_package() {
    AssetPackage package;
    for (std::string_view name : {scene_assets::kPlayer, scene_assets::kCircle, scene_assets::kLargeStructure,
                                  scene_assets::kHalfChunk, scene_assets::kFullChunk, scene_assets::kFloor}) {
        add_sprite(package, name, 1);
    }
    for (std::string_view name : scene_assets::kEnemies) {
        add_sprite(package, name, 1);
    }
    for (std::string_view name : scene_assets::kShapes) {
        add_sprite(package, name, 1);
    }
    add_sprite(package, "snake/part", 1);
    MultiSpriteAsset snake;
    snake.metadata.name = std::string(scene_assets::kSnake);
    snake.data.sprites = {MultiSpritePart{"snake/part", {}}};
    snake.data.instances = {MultiSpriteInstance{0}};
    package.multi_sprites.m_assets.push_back(snake);
    return package;
}

struct FitCase {
    const char* what;
    std::function<void(AssetPackage&)> change;
    std::string reason;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.what; }

class ChunkPoolFit : public testing::TestWithParam<FitCase> {};

TEST_P(ChunkPoolFit, NamesThePlacementLargerThanThePool) {
    AssetPackage package = one_chunk_package();
    ASSERT_EQ(chunk_pool_overflow(package, kSlots), "") << "every placement fits before the change";
    GetParam().change(package);
    EXPECT_EQ(chunk_pool_overflow(package, kSlots), GetParam().reason);
}

std::string too_many(const char* who, int chunks) {
    return std::string(who) + " places " + std::to_string(chunks) +
           " chunks at once, more than the 10 of the sprite chunk pool";
}

// "Load circle thing" places what the start places, and "Load shapes hitting" two of the three shapes of "Load
// some shapes": no package overflows through them alone, and the start and the shapes loader are named first.
INSTANTIATE_TEST_SUITE_P(
    Placements, ChunkPoolFit,
    testing::Values(
        FitCase{"the start and the circle loader: ship 1 + hello 10",
                [](AssetPackage& p) { resize_sprite(p, scene_assets::kCircle, 10); },
                too_many("the scene's start", 11)},
        FitCase{"enemies: base 9 + station 1 + ship 1",
                [](AssetPackage& p) { resize_sprite(p, scene_assets::kEnemies[3], 9); },
                too_many("the loader \"Load some enemies\"", 11)},
        FitCase{"enemies: the station counts", [](AssetPackage& p) { resize_sprite(p, scene_assets::kEnemies[2], 9); },
                too_many("the loader \"Load some enemies\"", 11)},
        FitCase{"large structure: ship 1 + horrid 10",
                [](AssetPackage& p) { resize_sprite(p, scene_assets::kLargeStructure, 10); },
                too_many("the loader \"Load large structure\"", 11)},
        FitCase{"snakes: ship 1 + two snakes of 5", [](AssetPackage& p) { resize_sprite(p, "snake/part", 5); },
                too_many("the loader \"Load some snakes\"", 11)},
        FitCase{"snakes: each instance counts",
                [](AssetPackage& p) { p.multi_sprites.m_assets[0].data.instances.assign(5, MultiSpriteInstance{0}); },
                too_many("the loader \"Load some snakes\"", 11)},
        FitCase{"shapes: hexagon 9 + heart 1 + star 1",
                [](AssetPackage& p) { resize_sprite(p, scene_assets::kShapes[2], 9); },
                too_many("the loader \"Load some shapes\"", 11)},
        FitCase{"two chunks: half 1 + full 10", [](AssetPackage& p) { resize_sprite(p, scene_assets::kFullChunk, 10); },
                too_many("the loader \"Load 2 chunks\"", 11)},
        FitCase{"floors: two floors of 6", [](AssetPackage& p) { resize_sprite(p, scene_assets::kFloor, 6); },
                too_many("the loader \"Load floors\"", 12)},
        FitCase{"the largest that fits each: floor 5, snake part 4, horrid 9",
                [](AssetPackage& p) {
                    resize_sprite(p, scene_assets::kFloor, 5);
                    resize_sprite(p, "snake/part", 4);
                    resize_sprite(p, scene_assets::kLargeStructure, 9);
                },
                ""},
        FitCase{"a sprite nothing places, larger than the pool",
                [](AssetPackage& p) { add_sprite(p, "unplaced", 1000); }, ""},
        FitCase{"a multi-sprite nothing places, larger than the pool",
                [](AssetPackage& p) {
                    MultiSpriteAsset multi;
                    multi.metadata.name = "unplaced";
                    multi.data.sprites = {MultiSpritePart{"snake/part", {}}};
                    multi.data.instances.assign(100, MultiSpriteInstance{0});
                    p.multi_sprites.m_assets.push_back(multi);
                },
                ""}),
    test_support::NameByWhat{});

TEST(ChunkPoolFit_, TheGamesOwnPackageFitsTheScenesPool) {
    GameScene scene;
    EXPECT_EQ(scene_chunk_pool_slots(), scene.chunk_pool().slot_count());
    EXPECT_EQ(chunk_pool_overflow(test_support::built_package(), scene.chunk_pool().slot_count()), "");
}

} // namespace
