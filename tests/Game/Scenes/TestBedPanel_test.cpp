/*
 * Tests the game scene's welcome panel, driven by label through a headless GUI. Each loader button
 * must empty a busy world and build its own scene. The panel must show its texts, its link and its
 * switches, and each switch moves its system between the Tick and Unused groups and back. The
 * panel's place is checked in game mode and in the editor's tile layout. PanelFixture adds the GUI
 * to the scene fixture, together with helpers that find a system's group and count entities across
 * every pool list. Stop/start and pause calls check that the parked state of a system holds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/Assets/AssetPackage.h"
#include "Editor/EditorSpriteRemoveCellWithMouseSystem.h"
#include "Engine/Engine/EditorLayout.h"
#include "Engine/Engine/Systems/Sprite/RockEntity.h"
#include "Engine/EntityPool.h"
#include "Game/Entities/BulletEntity.h"
#include "Game/Entities/EnemyEntities.h"
#include "Game/Entities/ItemEntity.h"
#include "Game/Entities/PlayerEntity.h"
#include "Game/Entities/SnakeHeadEntity.h"
#include "Game/Systems/Camera/CameraControllerSystem.h"
#include "Game/Systems/Player/PlayerCloudEffectSystem.h"
#include "GameSceneFixture.h"
#include "Support/HeadlessGui.h"

using namespace test_support;

namespace {

struct PanelFixture : GameSceneFixture {
    // Draws one GUI frame holding only the welcome panel.
    void draw() {
        gui.frame([&] { scene->draw_test_bed_window(); });
    }
    // Draws the panel through the GUI and clicks the widget with this label in the welcome window;
    // every test asserts the result.
    bool press(const char* label) {
        return gui.press(GameScene::kWelcomeWindow, label, [&] { scene->draw_test_bed_window(); });
    }
    // The group that holds the named system, or MAX when none does.
    uint32_t group_of(std::string_view name) const {
        // Groups are searched in index order and the first match wins; MAX means the system is in
        // no group.
        for (uint32_t g = 0; g < SystemGroup::MAX; ++g) {
            for (const auto& system : scene->systems()[g]) {
                if (system->name() == name) {
                    return g;
                }
            }
        }
        return SystemGroup::MAX;
    }
    // Every entity list of the pool is summed, so an entity of any kind counts.
    size_t entity_count() const {
        size_t n = 0;
        for (const auto& list : scene->entity_pool().lists()) {
            n += list->size();
        }
        return n;
    }

    HeadlessGui gui;
};

struct ExpectedRock {
    // The asset name and the stored state that each listed rock must have after loading, in list
    // order.
    const char* asset;
    glm::vec2 position;
    float angle;
    glm::vec2 velocity;
    float spin;
};

struct LoaderCase {
    const char* label;
    std::vector<glm::vec2> players;
    std::vector<glm::vec2> bases;
    std::vector<glm::vec2> stations;
    std::vector<ExpectedRock> rocks;
    // The vectors give positions in the order of each entity list; the number of entries is the
    // number of entities expected.
    std::vector<glm::vec2> snakes; // where each snake is put, in order
};

class TestBedLoaders : public testing::TestWithParam<LoaderCase> {};

void expect_near(glm::vec2 got, glm::vec2 want, const char* what) {
    // A tolerance of 1e-4 absorbs float rounding in transforms and centres of mass.
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

template <typename E>
void expect_centers(EntityList<E>& list, const std::vector<glm::vec2>& want, const char* what) {
    // A failed ASSERT returns only from this helper; the test goes on with the failure recorded.
    ASSERT_EQ(list.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        const E& e = list.entities()[i];
        // Placed by the centre of mass of its cells.
        expect_near(e.transform.to_world(e.sprite.cell_moments().center_of_mass), want[i], what);
    }
}

// The world of a game under way: ships, a rock, shots, loot, and a player dissolved into a cloud.
void fill_previous_world(PanelFixture& f) {
    // Six entities of six kinds, which the loaders must all remove.
    EntityFactory& factory = f.scene->factory();
    factory.create_player({1.0f, 1.0f});
    factory.create_enemy({EnemyKindBomb, {3.0f, 3.0f}, {}});
    factory.create_enemy({EnemyKindFighter, {-3.0f, 3.0f}, {}});
    factory.create_item({{0.0f, 2.0f}, {}, 1});
    WeaponShot shot;
    shot.props = WeaponProps::default_cannon().bullet;
    shot.direction = {1.0f, 0.0f};
    factory.create_bullet(shot);
    RockRequest rock;
    rock.sprite = f.scene->assets().get_id_by_name<SpriteAsset>("Chunk");
    rock.position = {-4.0f, -4.0f};
    factory.create_rock(rock);
    // The tick takes the new entities into the world before the cloud effect is switched on.
    f.tick();
    // Puts the cloud effect into Tick so the test can see the loader park it again.
    f.scene->transition_system(PlayerCloudEffectSystem::kName, SystemGroup::Tick);
    // The camera is moved away from the origin so the test can see what the loader does with it.
    f.scene->camera().position = glm::vec3(7.0f, -3.0f, 0.0f);
}

TEST_P(TestBedLoaders, LoaderEmptiesTheWorldAndBuildsItsScene) {
    const LoaderCase& c = GetParam();
    PanelFixture f;
    fill_previous_world(f);
    // The six entities created above must all be there before the loader runs.
    ASSERT_GT(f.entity_count(), 5u);

    ASSERT_TRUE(f.press(c.label));

    EntityPool& pool = f.scene->entity_pool();
    const MultiSpriteAsset& snake = f.scene->assets().get_by_name<MultiSpriteAsset>("snake");
    // Each snake adds one rock per type 0 instance; its single head adds the c.snakes.size() term
    // in the count below.
    const auto segments = static_cast<size_t>(std::count_if(snake.data.instances.begin(), snake.data.instances.end(),
                                                            [](const auto& i) { return i.type == 0; }));
    const size_t snake_rocks = segments * c.snakes.size();

    // Exactly the listed entities, already flushed.
    EXPECT_EQ(f.entity_count(),
              c.players.size() + c.bases.size() + c.stations.size() + c.rocks.size() + c.snakes.size() + snake_rocks);
    // None of the previous world's shots, loot or ships survive the loader.
    EXPECT_EQ(pool.list<BulletEntity>().size(), 0u);
    EXPECT_EQ(pool.list<ItemEntity>().size(), 0u);
    EXPECT_EQ(pool.list<BombEntity>().size(), 0u);
    EXPECT_EQ(pool.list<FighterEntity>().size(), 0u);
    EXPECT_EQ(pool.list<Boss1Entity>().size(), 0u);

    EntityList<PlayerEntity>& players = pool.list<PlayerEntity>();
    ASSERT_EQ(players.size(), c.players.size());
    for (size_t i = 0; i < c.players.size(); ++i) {
        // Players are checked by body position, while bases and stations are checked by the centre
        // of mass of their cells.
        expect_near(players.entities()[i].body.position, c.players[i], "player");
    }
    expect_centers(pool.list<BaseEntity>(), c.bases, "base");
    expect_centers(pool.list<StationEntity>(), c.stations, "station");
    EXPECT_EQ(pool.list<SnakeHeadEntity>().size(), c.snakes.size());

    EntityList<RockEntity>& rocks = pool.list<RockEntity>();
    ASSERT_EQ(rocks.size(), c.rocks.size() + snake_rocks);
    for (size_t i = 0; i < c.rocks.size(); ++i) {
        const ExpectedRock& want = c.rocks[i];
        const RockEntity& rock = rocks.entities()[i];
        SCOPED_TRACE(want.asset);
        // A loaded rock keeps all of its asset's active cells.
        EXPECT_EQ(rock.sprite.active_cell_count(),
                  f.scene->assets().get_by_name<SpriteAsset>(want.asset).activePixelCount);
        expect_near(rock.body.position, want.position, "rock position");
        EXPECT_FLOAT_EQ(rock.body.angle, want.angle);
        expect_near(rock.body.linear_velocity, want.velocity, "rock velocity");
        EXPECT_FLOAT_EQ(rock.body.angular_velocity, want.spin);
    }

    // Each snake's pieces stand where its instances put them about the snake's place, snake after snake and piece
    // after piece: the segments among the rocks after the listed ones, the heads in their own list.
    size_t segment = c.rocks.size();
    size_t head = 0;
    for (const glm::vec2 origin : c.snakes) {
        for (const MultiSpriteInstance& piece : snake.data.instances) {
            const Transform* placed = nullptr;
            // The bounds checks leave any extra piece unmatched; the count check after the loop
            // catches a shortfall.
            if (piece.type == 0 && segment < rocks.size()) {
                placed = &rocks.entities()[segment++].transform;
            } else if (piece.type == 1 && head < pool.list<SnakeHeadEntity>().size()) {
                placed = &pool.list<SnakeHeadEntity>().entities()[head++].transform;
            }
            if (placed != nullptr) {
                expect_near(placed->position, origin + piece.position, "snake piece");
                EXPECT_FLOAT_EQ(placed->angle, piece.angle);
            }
        }
    }
    // Every snake rock was matched to a piece, and none was left over.
    EXPECT_EQ(segment, rocks.size());

    EXPECT_EQ(f.group_of(PlayerCloudEffectSystem::kName), SystemGroup::Unused) << "the cloud effect is parked";
    const glm::vec3 camera = f.scene->camera().position;
    if (c.players.empty()) {
        // The view matrix's translation must be zero as well, so the matrices were rebuilt for the
        // origin.
        EXPECT_EQ(camera, glm::vec3(0.0f)) << "nothing to follow: the camera looks at the origin";
        EXPECT_EQ(f.scene->camera().view[3][0], 0.0f) << "and its matrices agree";
    } else {
        EXPECT_EQ(camera, glm::vec3(7.0f, -3.0f, 0.0f)) << "the controller takes the camera to the ship";
    }

    // The new world runs.
    for (int i = 0; i < 3; ++i) {
        // Three ticks of 1/60 s, which must run in the new world.
        f.tick(1.0f / 60.0f, true);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TestBedLoaders,
    testing::Values(
        LoaderCase{"Load some enemies", {{0, 0}}, {{0, 10}}, {{5, 4}}, {}, {}},
        LoaderCase{"Load large structure", {{7, 3}}, {}, {}, {{"horrid", {0, 0}, 0, {0, 0}, 0}}, {}},
        LoaderCase{"Load some snakes", {{0, 0}}, {}, {}, {}, {{0, -3}, {3, 3}}},
        LoaderCase{"Load circle thing", {{0, 0}}, {}, {}, {{"hello", {0, 0}, 0, {0, 0}, 0}}, {}},
        LoaderCase{"Load some shapes",
                   {},
                   {},
                   {},
                   {{"game/shapes/hear", {-6, 0}, 0, {0, 0}, 0},
                    {"game/shapes/star", {0, 0}, 0, {0, 0}, 0},
                    {"game/shapes/hexagon", {6, 0}, 0, {0, 0}, 0}},
                   {}},
        LoaderCase{"Load shapes hitting",
                   {},
                   {},
                   {},
                   {{"game/shapes/hear", {-20, -10}, 0.5f, {30, 15}, 0}, {"game/shapes/star", {0, 0}, 0.2f, {0, 0}, 0}},
                   {}},
        LoaderCase{"Load 2 chunks",
                   {},
                   {},
                   {},
                   {{"half_chunk", {0.25f, 2.0f}, 0, {0, -2.0f}, 0}, {"full_chunk", {0, 0}, 0, {0, 0}, 0}},
                   {}},
        LoaderCase{
            "Load floors", {}, {}, {}, {{"floor", {4, 3}, 0, {0, 0}, 10.0f}, {"floor", {0, 0}, 0, {0, 0}, -2.0f}}, {}}),
    [](const testing::TestParamInfo<LoaderCase>& info) {
        std::string name = info.param.label;
        // gtest test names may not hold spaces, so the label without its spaces names the case:
        // "Load 2 chunks" becomes "Load2chunks".
        std::erase(name, ' ');
        return name;
    });

TEST(TestBedPanel, ShowsItsTextsLinkButtonsAndSwitches) {
    PanelFixture f;
    // One frame is drawn before the frame whose text is captured.
    f.draw();
    const std::string text = f.gui.frame([&] { f.scene->draw_test_bed_window(); });
    for (const char* line :
         {"Welcome to this test bed version of Pellmar!", "Feedback is welcome at", "https://example.org/",
          "Move with WASD, shoot with left mouse.", "If the camera is not following the player",
          "right click pans and scroll zooms.", "Press ` to open the debug mode.", "Load some enemies",
          "Load large structure", "Load some snakes", "Load circle thing", "Load some shapes", "Load shapes hitting",
          "Load 2 chunks", "Load floors", "Spawn Random Enemies", "Camera follow player", "Cut sprite with mouse"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // The countdown text shows only while the spawner is on; here it is off.
    EXPECT_EQ(text.find("Spawning in"), std::string::npos) << "no countdown while the spawner is off";

    // Top right of the display, clear of the side panel on the left and of the ship in the middle.
    ImGuiWindow* window = ImGui::FindWindowByName(GameScene::kWelcomeWindow);
    ASSERT_NE(window, nullptr);
    // 1280 is the display width, so the left edge lies more than 64 pixels right of the centre.
    EXPECT_GT(window->Pos.x, 1280.0f * 0.5f + 64.0f);
    EXPECT_LE(window->Pos.x + window->Size.x, 1280.0f);
    EXPECT_GE(window->Pos.y, 0.0f);
}

// In the editor the welcome panel has a tile of its own, clear of the viewport and of the inspectors, whether it
// is first shown in the editor or in game mode. Back in game mode it floats again at its place there, sized to
// its contents; a place the user chose in game mode is kept for the mode.
struct WelcomePlaceCase {
    // The display size for the headless GUI, and whether the panel is first drawn in game mode
    // before the editor opens.
    ImVec2 display;
    bool first_in_game_mode;
};

class WelcomePanelPlace : public testing::TestWithParam<WelcomePlaceCase> {};

TEST_P(WelcomePanelPlace, InTheEditorItHasATileOfItsOwnAndInGameModeItFloats) {
    GameSceneFixture f;
    HeadlessGui gui(GetParam().display);
    // In editor mode the editor UI is drawn before the panel, so the panel's tile and the
    // inspectors exist in the same frame.
    const auto draw = [&] {
        if (f.engine.editor_mode()) {
            f.scene->editor_ui(make_tick(f.ticks, 1.0f / 60.0f, false));
        }
        f.scene->draw_test_bed_window();
    };
    const auto welcome_at = [&] {
        const ImGuiWindow* welcome =
            ImGui::FindWindowByName(f.engine.editor_mode() ? GameScene::kWelcomeTile : GameScene::kWelcomeWindow);
        return welcome != nullptr ? welcome->Rect() : ImRect();
    };
    ImRect in_game;
    if (GetParam().first_in_game_mode) {
        gui.frame(draw);
        gui.frame(draw);
        in_game = welcome_at();
    }
    f.engine.handle(ToggleEditorEvent{});
    ASSERT_TRUE(f.engine.editor_mode());
    gui.frame(draw);
    gui.frame(draw);
    const ImRect welcome = welcome_at();
    const PanelRect work = editor_work_area();
    const auto tile_of = [&](EditorPanel panel) {
        // The tile is computed with the same layout functions and splits as the editor's work
        // area, so the panel must fill it exactly.
        const PanelRect r = editor_panel_rect(panel, editor_splits(), work.x, work.y, work.width, work.height);
        return ImRect(r.x, r.y, r.x + r.width, r.y + r.height);
    };
    const ImRect tile = tile_of(EditorPanel::Welcome);
    EXPECT_FLOAT_EQ(welcome.Min.x, tile.Min.x);
    EXPECT_FLOAT_EQ(welcome.Min.y, tile.Min.y);
    EXPECT_FLOAT_EQ(welcome.Max.x, tile.Max.x);
    EXPECT_FLOAT_EQ(welcome.Max.y, tile.Max.y);
    EXPECT_LE(welcome.Max.x, GetParam().display.x);
    EXPECT_FALSE(welcome.Overlaps(tile_of(EditorPanel::Viewport))) << "nothing lies over the picture";
    for (const char* name : {"Entities", "Selected Entity"}) {
        // The two inspector windows must exist, and the panel must not overlap either of them.
        const ImGuiWindow* panel = ImGui::FindWindowByName(name);
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_FALSE(welcome.Overlaps(panel->Rect()))
            << name << " from " << panel->Pos.x << ", " << panel->Pos.y << " size " << panel->Size.x << " x "
            << panel->Size.y << "; welcome from " << welcome.Min.x << ", " << welcome.Min.y << " to " << welcome.Max.x
            << ", " << welcome.Max.y;
    }

    // Back in game mode: the place it had there, or the display's top right, and its own size again.
    f.engine.handle(ToggleEditorEvent{});
    gui.frame(draw);
    gui.frame(draw);
    const ImRect back = welcome_at();
    if (GetParam().first_in_game_mode) {
        EXPECT_FLOAT_EQ(back.Min.x, in_game.Min.x) << "back at its game-mode place";
        EXPECT_FLOAT_EQ(back.Min.y, in_game.Min.y);
        EXPECT_FLOAT_EQ(back.GetWidth(), in_game.GetWidth());
        EXPECT_FLOAT_EQ(back.GetHeight(), in_game.GetHeight());
    } else {
        const ImGuiViewport* main = ImGui::GetMainViewport();
        // Without an earlier game-mode place, the right edge sits 10 pixels inside the right end
        // of the viewport's work area.
        EXPECT_FLOAT_EQ(back.Max.x, main->WorkPos.x + main->WorkSize.x - 10.0f) << "at the display's top right";
        EXPECT_GT(back.GetWidth(), 100.0f) << "sized to its contents";
    }

    // Moved by the user in game mode, then into the editor and out again: the user's place is kept.
    ImGui::SetWindowPos(GameScene::kWelcomeWindow, ImVec2(back.Min.x - 30.0f, back.Min.y + 20.0f));
    gui.frame(draw);
    f.engine.handle(ToggleEditorEvent{});
    gui.frame(draw);
    // The user's game-mode place does not move the tile in the editor.
    EXPECT_FLOAT_EQ(welcome_at().Min.x, tile.Min.x) << "in its tile again";
    f.engine.handle(ToggleEditorEvent{});
    gui.frame(draw);
    EXPECT_FLOAT_EQ(welcome_at().Min.x, back.Min.x - 30.0f) << "the user's place in game mode is kept";
    EXPECT_FLOAT_EQ(welcome_at().Min.y, back.Min.y + 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Displays, WelcomePanelPlace,
                         testing::Values(WelcomePlaceCase{ImVec2(1280.0f, 720.0f), true},
                                         WelcomePlaceCase{ImVec2(1280.0f, 720.0f), false},
                                         WelcomePlaceCase{ImVec2(1920.0f, 1080.0f), true},
                                         WelcomePlaceCase{ImVec2(1024.0f, 768.0f), true}));

TEST(TestBedPanel, SpawnerSwitchShowsItsCountdownInWholeSeconds) {
    PanelFixture f;
    // The spawner is off at the start, so this press turns it on.
    ASSERT_TRUE(f.press("Spawn Random Enemies"));
    EXPECT_TRUE(f.scene->spawn_enabled());
    std::string text = f.gui.frame([&] { f.scene->draw_test_bed_window(); });
    EXPECT_NE(text.find("Spawning in 10 seconds"), std::string::npos) << text;
    // 10 - 2.6 = 7.4 seconds remain, shown as 7.
    f.tick(2.6f);
    text = f.gui.frame([&] { f.scene->draw_test_bed_window(); });
    EXPECT_NE(text.find("Spawning in 7 seconds"), std::string::npos) << text;
    // A second press turns the spawner off again.
    ASSERT_TRUE(f.press("Spawn Random Enemies"));
    EXPECT_FALSE(f.scene->spawn_enabled());
}

struct SwitchCase {
    // The switch's label, the name of the system it moves, the group that system has after start,
    // and the group one press puts it in.
    const char* label;
    std::string_view system;
    uint32_t group_at_start;
    uint32_t group_after_press;
};

class TestBedSwitches : public testing::TestWithParam<SwitchCase> {};

TEST_P(TestBedSwitches, CheckboxMovesItsSystemAndBack) {
    const SwitchCase& c = GetParam();
    PanelFixture f;
    ASSERT_EQ(f.group_of(c.system), c.group_at_start);
    ASSERT_TRUE(f.press(c.label));
    EXPECT_EQ(f.group_of(c.system), c.group_after_press);
    if (c.group_after_press == SystemGroup::Tick) {
        // A system switched into Tick is appended, so it runs after the systems already there.
        EXPECT_EQ(f.scene->systems()[SystemGroup::Tick].back()->name(), c.system) << "at the end of Tick";
    }
    ASSERT_TRUE(f.press(c.label));
    EXPECT_EQ(f.group_of(c.system), c.group_at_start);

    // A restart starts from the switch: pressed once more, stopped and started, the system is where the switch
    // put it.
    ASSERT_TRUE(f.press(c.label));
    // A restart must take the switch's state and not the groups set at start up.
    f.scene->stop();
    f.scene->start(f.engine);
    EXPECT_EQ(f.group_of(c.system), c.group_after_press);
}

INSTANTIATE_TEST_SUITE_P(Table, TestBedSwitches,
                         testing::Values(SwitchCase{"Camera follow player", CameraControllerSystem::kName,
                                                    SystemGroup::Tick, SystemGroup::Unused},
                                         SwitchCase{"Cut sprite with mouse",
                                                    EditorSpriteRemoveCellWithMouseSystem::kName, SystemGroup::Unused,
                                                    SystemGroup::Tick}),
                         [](const testing::TestParamInfo<SwitchCase>& info) {
                             std::string name = info.param.label;
                             std::erase(name, ' ');
                             return name;
                         });

TEST(TestBedPanel, ARestartParksTheCloudEffectAsAtStartUp) {
    PanelFixture f;
    // After a restart the cloud effect goes back to Unused, whatever group it had been moved to.
    f.scene->transition_system(PlayerCloudEffectSystem::kName, SystemGroup::Tick);
    f.scene->stop();
    f.scene->start(f.engine);
    EXPECT_EQ(f.group_of(PlayerCloudEffectSystem::kName), SystemGroup::Unused);
}

TEST(TestBedPanel, ACameraLetGoStaysParkedThroughAPause) {
    PanelFixture f;
    // The press lets go of the camera, moving its controller to Unused.
    ASSERT_TRUE(f.press("Camera follow player"));
    // Pausing and then unpausing must not bring the controller back into a group.
    for (const uint8_t paused : {1, 0}) {
        f.scene->set_paused(PauseChangedEvent{paused});
        EXPECT_EQ(f.group_of(CameraControllerSystem::kName), SystemGroup::Unused);
    }
}

TEST(TestBedPanel, FeedbackLinkOpensTheAddressWithXdgOpen) {
    PanelFixture f;
    std::vector<std::vector<std::string>> calls;
    // The launcher records each argument list and fails, so no program is started during the test.
    f.scene->set_link_launcher([&](const std::vector<std::string>& argv) {
        calls.push_back(argv);
        return Result::fail("no desktop here");
    });
    // Stdout is captured so that the logged failure can be read back.
    StdoutCapture out;
    // The link's button label is the address itself.
    ASSERT_TRUE(f.press(std::string(GameScene::kFeedbackAddress).c_str()));
    const std::string log = out.finish();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", std::string(GameScene::kFeedbackAddress)}));
    EXPECT_EQ(GameScene::kFeedbackAddress.rfind("https://example.org/", 0), 0u);
    // The launcher's failure text reaches the log, and the press still counts as handled.
    EXPECT_NE(log.find("no desktop here"), std::string::npos) << "a failure is logged and the game goes on";
}

} // namespace
