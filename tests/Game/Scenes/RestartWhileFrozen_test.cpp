// "Record", "Play" and "Play Paused" restart the scene; pressed while the simulation is frozen, the "Viewport" panel
// shows the restarted scene at once, as it does when the clock runs: the real game scene in the editor, on the real
// GL back end with the offscreen driver, the panel's picture read back from the texture the GUI draws in it.

#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "Engine/Engine/Engine.h"
#include "Engine/Engine/Recording.h"
#include "Game/Scenes/GameScene.h"
#include "Support/GlContext.h"
#include "Support/SceneHarness.h"

using namespace test_support;

namespace {

// The number of distinct colours of the picture the "Viewport" panel drew in the last frame.
size_t viewport_picture_colours(const Engine& engine) {
    const ImGuiWindow* window = ImGui::FindWindowByName("Viewport");
    if (window == nullptr || window->LastFrameActive != ImGui::GetFrameCount()) {
        ADD_FAILURE() << "the panel was not drawn";
        return 0;
    }
    const ImTextureID font = ImGui::GetIO().Fonts->TexID;
    for (const ImDrawCmd& command : window->DrawList->CmdBuffer) {
        if (command.UserCallback != nullptr || command.TextureId == font || command.ElemCount == 0) {
            continue;
        }
        const auto texture = static_cast<uint32_t>(reinterpret_cast<intptr_t>(command.TextureId));
        const ViewportRect& size = engine.game_viewport();
        const std::vector<uint8_t> texels =
            read_texture_rgba8(texture, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height));
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 3 < texels.size(); i += 4) {
            colours.insert(static_cast<uint32_t>(texels[i]) | static_cast<uint32_t>(texels[i + 1]) << 8 |
                           static_cast<uint32_t>(texels[i + 2]) << 16);
        }
        return colours.size();
    }
    ADD_FAILURE() << "no picture in the panel";
    return 0;
}

// The background, the ring "hello" and the ship: many colours, where a picture of nothing has one or two.
constexpr size_t kSceneColours = 20;

struct Press {
    const char* name;
    const char* button;
    // recording.bin holds this many records, all made while frozen; the panel's "Start at index" is 0.
    uint32_t frozen_records;
    // Play Paused starting that far in: a seek over frozen records, then the frozen record shown.
    int32_t start_index;
};

class RestartWhileFrozen : public ::testing::TestWithParam<Press> {
protected:
    void SetUp() override {
        scene = std::make_shared<GameScene>();
        engine = start_windowed_engine(scene);
        engine->event_bus().publish(ToggleEditorEvent{});
        for (int i = 0; i < 5; ++i) {
            engine->run_frame();
        }
    }
    void TearDown() override { engine->shutdown(); }

    AssetsWorkingDir dir;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<GameScene> scene;
};

TEST_P(RestartWhileFrozen, TheViewportShowsTheRestartedSceneAtOnce) {
    const Press& press = GetParam();
    if (press.frozen_records > 0) {
        std::vector<TickRecord> records(press.frozen_records);
        for (TickRecord& r : records) {
            r.tick.fixed_delta_time = 1.0f / 60.0f;
            r.tick.is_simulation_frozen = 1;
            r.viewport = engine->game_viewport();
        }
        std::ofstream out(kRecordingFile, std::ios::binary | std::ios::trunc);
        write_recording(records, out);
    }
    ASSERT_TRUE(engine->editor_mode());
    ASSERT_GE(viewport_picture_colours(*engine), kSceneColours) << "the running scene";

    engine->event_bus().publish(FreezeToggleEvent{});
    for (int i = 0; i < 3; ++i) {
        engine->run_frame();
    }
    ASSERT_TRUE(engine->clock().frozen());
    ASSERT_GE(viewport_picture_colours(*engine), kSceneColours) << "frozen, the last ticked frame's picture stays";

    if (press.start_index > 0) {
        engine->play_recording(true, press.start_index);
    } else {
        // Pressed in the next frame's panel.
        ImGui::ActivateItem(ImGui::FindWindowByName("Recording")->GetID(press.button));
        engine->run_frame();
    }
    ASSERT_NE(engine->pending_scene(), nullptr) << press.button << " restarts the scene at the next frame";
    // The restart and its first picture; the panel shows each frame's picture the frame after.
    engine->run_frame();
    engine->run_frame();
    ASSERT_EQ(engine->pending_scene(), nullptr);
    ASSERT_NE(engine->recording_state(), Engine::kRecordingIdle);
    ASSERT_TRUE(engine->clock().frozen());
    EXPECT_GE(viewport_picture_colours(*engine), kSceneColours) << "the restarted scene, still frozen";
    EXPECT_EQ(engine->replay_index(), press.start_index + (std::string(press.button) == "Play" ? 2 : 0));
}

INSTANTIATE_TEST_SUITE_P(Buttons, RestartWhileFrozen,
                         ::testing::Values(Press{"Record", "Record", 0, 0}, Press{"Play", "Play", 50, 0},
                                           Press{"PlayPaused", "Play Paused", 50, 0},
                                           Press{"PlayPausedAfterASeek", "Play Paused", 50, 10}),
                         [](const ::testing::TestParamInfo<Press>& info) { return std::string(info.param.name); });

} // namespace
