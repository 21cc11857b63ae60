// The scene's chunk pool against what the test bed places: a package whose "Load some snakes" needs more than the
// pool is refused when the scene starts on it; one whose snakes just fit plays that loader after the start's ship
// and rock, whose slots the loader gets back; and more piled up by hand past the pool ends with an error naming
// the pool. Real packages on a real disk, the real scene.

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "Engine/DestructibleSprite/SpriteChunkPool.h"
#include "Engine/Engine/Engine.h"
#include "Game/Scenes/GameScene.h"
#include "Game/Scenes/GameSceneAssets.h"
#include "Support/GlContext.h"
#include "Support/HeadlessGui.h"
#include "Support/PackageFiles.h"
#include "Support/SceneHarness.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kPoolSlots = 32768;

void put_package(const AssetPackage& package) {
    fs::remove("assets.bin");
    write_package_file(package, "assets.bin");
}

size_t chunks_of(const AssetPackage& package, std::string_view sprite) {
    return package.sprites.find_by_name(sprite)->chunks.size();
}

// One snake's chunks: the sum of its instances' parts.
size_t snake_chunks(const AssetPackage& package) {
    const MultiSprite& snake = package.get_by_name<MultiSpriteAsset>(scene_assets::kSnake).data;
    size_t chunks = 0;
    for (const MultiSpriteInstance& instance : snake.instances) {
        chunks += chunks_of(package, snake.sprites.at(static_cast<size_t>(instance.sprite)).sprite);
    }
    return chunks;
}

// A snake of 256 instances, 254 of them segments of 9 x 9 chunks: one fits the pool, two and the ship do not.
// The scene's start refuses it, naming the loader, before it registers anything.
TEST(SceneChunkPool, ASceneStartRefusesAPackageWhoseSnakeLoaderOverfillsThePool) {
    AssetsWorkingDir dir;
    const AssetPackage package = package_with_long_snake(built_package(), {9, 9}, 256);
    const size_t placed = 2 * snake_chunks(package) + chunks_of(package, scene_assets::kPlayer);
    ASSERT_GT(placed, kPoolSlots);
    ASSERT_LE(snake_chunks(package), kPoolSlots) << "one snake alone fits";
    put_package(package);

    Engine engine(windowless_config());
    auto scene = std::make_shared<GameScene>();
    const std::string message = start_failure(*scene, engine);
    scene->stop();
    EXPECT_EQ(message, "./assets.bin cannot be used: the loader \"Load some snakes\" places " + std::to_string(placed) +
                           " chunks at once, more than the 32768 of the sprite chunk pool");
    for (const auto& group : scene->systems()) {
        EXPECT_TRUE(group.empty()) << "refused before the scene registered anything";
    }
}

// Snakes for which "Load some snakes" fills the pool but for a few slots, so that it fits only once the
// start's ship and rock "hello" have handed their slots back: a grid for the segment and a count of segments.
struct SnakeFit {
    glm::ivec2 segment{0};
    size_t instances = 0;
};

std::optional<SnakeFit> snake_that_just_fits(const AssetPackage& package) {
    const size_t ship = chunks_of(package, scene_assets::kPlayer);
    const size_t start = ship + chunks_of(package, scene_assets::kCircle);
    const size_t ends = snake_chunks(package_with_long_snake(package, {1, 1}, 0)) -
                        6 * chunks_of(package, "snake/segment"); // head and tail
    for (int32_t x = 8; x <= 64; ++x) {
        for (int32_t y = x; y <= 64; ++y) {
            for (size_t segments = 6; segments <= 254; ++segments) {
                const size_t placed = 2 * (ends + segments * size_t(x) * size_t(y)) + ship;
                if (placed <= kPoolSlots && placed + start > kPoolSlots) {
                    return SnakeFit{{x, y}, segments + 2};
                }
            }
        }
    }
    return std::nullopt;
}

TEST(SceneChunkPool, ALoaderThatFitsThePoolPlaysAfterTheStartAndMorePiledUpByHandNamesThePool) {
    AssetsWorkingDir dir;
    AssetPackage package = built_package();
    // A rock "hello" of 8 x 8 chunks leaves the snakes room enough to be found.
    for (SpriteAsset& sprite : package.sprites.m_assets) {
        if (sprite.metadata.name == scene_assets::kCircle) {
            grow_sprite(sprite, {8, 8});
        }
    }
    const std::optional<SnakeFit> fit = snake_that_just_fits(package);
    ASSERT_TRUE(fit.has_value());
    package = package_with_long_snake(package, fit->segment, fit->instances);
    const size_t placed = 2 * snake_chunks(package) + chunks_of(package, scene_assets::kPlayer);
    put_package(package);

    // The scene on the real OpenGL back end, which places the start's ship and rock.
    EngineConfig config = windowless_config();
    config.has_window = true;
    Engine engine(config);
    start_gl_rendering(engine);
    ImGuiContext* render_gui = ImGui::GetCurrentContext();
    auto scene = std::make_shared<GameScene>();
    scene->start(engine);
    scene->start_rendering();
    SpriteChunkPool& pool = scene->chunk_pool();
    ASSERT_EQ(pool.slots_in_use(), chunks_of(package, scene_assets::kPlayer) + 64) << "the ship and hello";

    {
        HeadlessGui gui;
        EXPECT_NO_THROW(EXPECT_TRUE(
            gui.press(GameScene::kWelcomeWindow, "Load some snakes", [&] { scene->draw_test_bed_window(); })));
    }
    EXPECT_EQ(pool.slots_in_use(), placed);
    ASSERT_LT(kPoolSlots - placed, snake_chunks(package));

    // The viewport menu's "Create Multi-Sprite": a third snake has no room.
    std::string message;
    try {
        scene->factory().create_multi_sprite(glm::vec2(0.0f, 40.0f),
                                             scene->assets().get_by_name<MultiSpriteAsset>(scene_assets::kSnake));
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "Sprite chunk pool is full");
    scene->stop();
    scene->stop_rendering();
    ImGui::SetCurrentContext(render_gui);
    engine.render_context().shutdown();
}

} // namespace
