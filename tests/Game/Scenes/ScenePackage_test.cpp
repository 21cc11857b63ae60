// The package the game scene starts on, written to a real assets.bin: one that lacks any asset the scene
// looks up is refused at start, naming the asset and the file, and one that holds exactly the scene's list
// plays every loader, every viewport menu item and a fight with every lookup found.

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "Engine/Engine/Engine.h"
#include "Engine/Engine/EngineEvents.h"
#include "Engine/EntityPool.h"
#include "Game/Entities/EnemyEntities.h"
#include "Game/Entities/SnakeHeadEntity.h"
#include "Game/Scenes/GameScene.h"
#include "Game/Scenes/GameSceneAssets.h"
#include "Support/CaseNames.h"
#include "Support/GlContext.h"
#include "Support/HeadlessGui.h"
#include "Support/PackageFiles.h"
#include "Support/SceneHarness.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

// The working directory's assets.bin replaced by `package` (it starts as a link to the build's: replaced,
// never written through).
void put_package(const AssetPackage& package) {
    fs::remove("assets.bin");
    write_package_file(package, "assets.bin");
}

struct MissingCase {
    AssetName asset;
    const char* kind; // as the lookups name it
};

std::vector<MissingCase> missing_cases() {
    std::vector<MissingCase> cases;
    for (const AssetName& asset : scene_assets::kAll) {
        const char* kind = asset.kind == AssetKind::Particle      ? "particle"
                           : asset.kind == AssetKind::Image       ? "image"
                           : asset.kind == AssetKind::Sprite      ? "sprite"
                           : asset.kind == AssetKind::MultiSprite ? "multi-sprite"
                                                                  : "font";
        cases.push_back({asset, kind});
    }
    return cases;
}

class MissingSceneAsset : public testing::TestWithParam<MissingCase> {};

// Each asset the scene looks up, left out of the real package: the start fails before anything is built,
// with the line the first start ends on and a Reload shows.
TEST_P(MissingSceneAsset, TheStartIsRefusedNamingTheAssetAndTheFile) {
    const MissingCase& c = GetParam();
    AssetsWorkingDir dir;
    put_package(package_without(built_package(), c.asset));
    Engine engine(windowless_config());
    auto scene = std::make_shared<GameScene>();
    const std::string message = start_failure(*scene, engine);
    scene->stop();
    const std::string expected = std::string("./assets.bin has no ") + c.kind + " \"" + std::string(c.asset.name) +
                                 "\" (GetByName: No asset found)";
    EXPECT_EQ(message, expected);
    for (const auto& group : scene->systems()) {
        EXPECT_TRUE(group.empty()) << "refused before the scene registered anything";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryListedAsset, MissingSceneAsset, testing::ValuesIn(missing_cases()),
                         [](const testing::TestParamInfo<MissingCase>& info) {
                             return case_name(info.param.asset.name) + "_" + std::to_string(info.index);
                         });

// The scene on the real OpenGL back end (offscreen) and a GUI, on a package of exactly the scene's list (and
// the snake's parts, which the snake names itself).
struct ListedPackageScene {
    ListedPackageScene() : engine(config()) {
        put_package(package_of_exactly(built_package(), scene_assets::kAll));
        start_gl_rendering(engine);
        // The render context made a GUI context of its own, which its shutdown destroys as the current one.
        render_gui = ImGui::GetCurrentContext();
        gui.emplace();
        scene = std::make_shared<GameScene>();
        scene->start(engine);
        scene->start_rendering();
    }
    ~ListedPackageScene() {
        scene->stop();
        scene->stop_rendering();
        gui.reset();
        ImGui::SetCurrentContext(render_gui);
        engine.render_context().shutdown();
    }
    static EngineConfig config() {
        EngineConfig c = windowless_config();
        c.has_window = true;
        return c;
    }
    void tick() {
        ++ticks;
        last = make_tick(ticks, 1.0f / 60.0f, true);
        scene->engine_tick(last);
        engine.event_bus().dispatch();
    }
    void menu_frame(ImVec2 mouse, bool middle_down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[2] = middle_down;
        gui->frame([&] {
            ImGui::SetNextWindowPos(ImVec2(100.0f, 100.0f));
            ImGui::SetNextWindowSize(ImVec2(600.0f, 400.0f));
            ImGui::Begin("Viewport");
            ImGui::End();
            scene->draw_viewport_menu();
        });
    }
    // Opens the viewport menu with the mouse at `world` and presses the items of `path`.
    void choose(const std::vector<const char*>& path, glm::vec2 world) {
        scene->editor_input().mouse_world = world;
        const ImVec2 over(400.0f, 300.0f);
        menu_frame(over, false);
        menu_frame(over, true);
        menu_frame(ImVec2(-FLT_MAX, -FLT_MAX), false);
        for (const char* item : path) {
            ASSERT_GT(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0) << item;
            ImGuiWindow* menu = ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
            ASSERT_NE(menu, nullptr) << item;
            ImGui::ActivateItem(menu->GetID(item));
            menu_frame(ImVec2(-FLT_MAX, -FLT_MAX), false);
        }
        tick();
    }

    AssetsWorkingDir dir;
    Engine engine;
    ImGuiContext* render_gui = nullptr;
    std::optional<HeadlessGui> gui;
    std::shared_ptr<GameScene> scene;
    SimulationTick last;
    uint32_t ticks = 0;
};

// A lookup of a name the list lacks throws here: the list and the code's lookups cannot drift apart.
TEST(ScenePackage, APackageOfExactlyTheSceneListPlaysEveryLoaderMenuItemAndAFight) {
    ListedPackageScene f;
    for (const char* loader : {"Load large structure", "Load some snakes", "Load circle thing", "Load some shapes",
                               "Load shapes hitting", "Load 2 chunks", "Load floors", "Load some enemies"}) {
        SCOPED_TRACE(loader);
        ASSERT_TRUE(f.gui->press(GameScene::kWelcomeWindow, loader, [&] { f.scene->draw_test_bed_window(); }));
        f.tick();
    }
    // Apart from each other and from the last loader's ships, so that nothing starts inside anything.
    f.choose({"Create Player"}, {-40.0f, 0.0f});
    float x = -20.0f;
    for (const char* enemy : {"Bomb", "Fighter", "Station", "Base", "Boss"}) {
        f.choose({"Create Enemy", enemy}, {x, 30.0f});
        x += 10.0f;
    }
    f.choose({"Create Item", "Core"}, {-40.0f, -20.0f});
    f.choose({"Create Multi-Sprite"}, {0.0f, -40.0f});
    f.choose({"Create Rock"}, {20.0f, -20.0f});
    EXPECT_GE(f.scene->entity_pool().list<SnakeHeadEntity>().size(), 1u);

    // A fight: the station launches its first ship after 4 s.
    ASSERT_TRUE(f.gui->press(GameScene::kWelcomeWindow, "Load some enemies", [&] { f.scene->draw_test_bed_window(); }));
    EntityPool& pool = f.scene->entity_pool();
    size_t launched = 0;
    for (int i = 0; i < 6 * 60 && launched == 0; ++i) {
        f.tick();
        launched = pool.list<FighterEntity>().size() + pool.list<BombEntity>().size();
    }
    EXPECT_GT(launched, 0u) << "the station launched no ship in 6 s";
}

class ScenePackageReload : public testing::TestWithParam<DamagedPackage> {};

// The editor's Reload to a package the scene cannot run on: the running scene goes on with the package it
// has, every loader still works, and the Control Bar says what is wrong.
TEST_P(ScenePackageReload, TheRunningSceneGoesOnAndTheBarSaysWhy) {
    const DamagedPackage& c = GetParam();
    AssetsWorkingDir dir;
    std::vector<std::string> reported;
    EngineConfig config = windowless_config();
    config.report_failure = [&](std::string_view line) { reported.emplace_back(line); };
    Engine engine(config);
    auto scene = std::make_shared<GameScene>();
    engine.set_scene(scene);
    engine.startup();
    engine.run_frame();
    const size_t sprites = scene->assets().sprites.m_assets.size();

    fs::remove("assets.bin");
    if (!write_damaged_package(c, "assets.bin")) {
        engine.shutdown();
        GTEST_SKIP() << "this machine cannot make the file";
    }
    engine.event_bus().publish(ReloadEvent{});
    engine.run_frame();
    engine.run_frame();

    // The Control Bar's line.
    const std::string notice = engine.control_bar_notice();
    const std::string_view words = "Reload failed, the running scene is kept: ";
    EXPECT_TRUE(notice.starts_with(words) && is_damaged_reason(c, std::string_view(notice).substr(words.size())))
        << notice << "\nexpected: " << words << c.reason;
    EXPECT_EQ(reported, std::vector<std::string>{notice});
    EXPECT_EQ(engine.current_scene(), scene);
    EXPECT_EQ(scene->assets().sprites.m_assets.size(), sprites) << "the package it ran on";
    HeadlessGui gui;
    for (const char* loader : {"Load some snakes", "Load some shapes", "Load floors", "Load some enemies"}) {
        SCOPED_TRACE(loader);
        EXPECT_NO_THROW(
            EXPECT_TRUE(gui.press(GameScene::kWelcomeWindow, loader, [&] { scene->draw_test_bed_window(); })));
        engine.run_frame();
    }
    engine.shutdown();
}

INSTANTIATE_TEST_SUITE_P(RealPackage, ScenePackageReload, testing::ValuesIn(damaged_packages()), NameByWhat());

void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.kind << " \"" << c.asset.name << "\""; }

} // namespace
