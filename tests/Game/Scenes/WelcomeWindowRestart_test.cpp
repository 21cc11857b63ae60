// The welcome window after a restart: a session of the real game scene on the real back end ends in the editor,
// where the window is a tile, and the GUI's settings file in the working directory keeps what the session had.
// The next session starts in game mode, where the window floats: it comes back at game mode's place and size,
// moved the least that puts it whole inside a smaller window, never at the tile's place or size.

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "Engine/Engine/Engine.h"
#include "Engine/Engine/EngineEvents.h"
#include "Game/Scenes/GameScene.h"
#include "Support/SceneHarness.h"

using namespace test_support;

namespace {

struct Size {
    uint32_t width;
    uint32_t height;
};

struct RestartCase {
    const char* name;
    Size first;  // the window the first session ends in the editor at
    Size second; // the window the next session starts at
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

// A session of the game scene in a window of the given size.
struct Session {
    explicit Session(Size size) {
        EngineConfig config = fixed_clock_window_config();
        config.width = size.width;
        config.height = size.height;
        engine = start_windowed_engine(scene, config);
        frames(5);
    }
    ~Session() { engine->shutdown(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->run_frame();
        }
    }

    static ImRect rect_of(const char* name) {
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        return window != nullptr && window->Active ? window->Rect() : ImRect();
    }

    std::shared_ptr<GameScene> scene = std::make_shared<GameScene>();
    std::unique_ptr<Engine> engine;
};

class WelcomeWindowRestart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(WelcomeWindowRestart, ComesBackWholeAtGameModesPlaceNotTheTiles) {
    const RestartCase& c = GetParam();
    AssetsWorkingDir dir;
    ImRect in_game;
    ImRect tile;
    {
        Session first(c.first);
        ASSERT_FALSE(first.engine->editor_mode());
        in_game = Session::rect_of(GameScene::kWelcomeWindow);
        ASSERT_GT(in_game.GetWidth(), 100.0f) << "shown in game mode";
        first.engine->handle(ToggleEditorEvent{});
        first.frames(5);
        ASSERT_TRUE(first.engine->editor_mode());
        tile = Session::rect_of(GameScene::kWelcomeTile);
        ASSERT_GT(tile.GetWidth(), 0.0f) << "shown in its tile";
    }
    ASSERT_NE(read_file(dir.path() / "imgui.ini").find("[EditorLayout][Splits]"), std::string::npos)
        << "the session's settings are saved";

    Session second(c.second);
    ASSERT_FALSE(second.engine->editor_mode());
    const ImRect welcome = Session::rect_of(GameScene::kWelcomeWindow);
    const float width = static_cast<float>(c.second.width);
    const float height = static_cast<float>(c.second.height);
    // Game mode's size, and its place moved in just far enough to lie whole inside the window.
    EXPECT_FLOAT_EQ(welcome.GetWidth(), in_game.GetWidth());
    EXPECT_FLOAT_EQ(welcome.GetHeight(), in_game.GetHeight());
    EXPECT_FLOAT_EQ(welcome.Min.x, std::min(in_game.Min.x, width - in_game.GetWidth()));
    EXPECT_FLOAT_EQ(welcome.Min.y, in_game.Min.y);
    EXPECT_GE(welcome.Min.x, 0.0f);
    EXPECT_GE(welcome.Min.y, 0.0f);
    EXPECT_LE(welcome.Max.x, width);
    EXPECT_LE(welcome.Max.y, height);
    EXPECT_FALSE(welcome.Min.x == tile.Min.x && welcome.Min.y == tile.Min.y) << "not at the tile's place";
    EXPECT_FALSE(welcome.GetWidth() == tile.GetWidth() && welcome.GetHeight() == tile.GetHeight())
        << "not of the tile's size";
}

INSTANTIATE_TEST_SUITE_P(Sizes, WelcomeWindowRestart,
                         ::testing::Values(RestartCase{"same_window", {1280, 720}, {1280, 720}},
                                           RestartCase{"from_a_larger_window", {1920, 1080}, {1280, 720}}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
