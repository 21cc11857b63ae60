// A Reload while a recording plays back: the restart is not the play-back's, so the play-back ends with a line
// and the fresh scene runs live, as a Reload without a play-back leaves it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Engine/Engine.h"
#include "Engine/Engine/Recording.h"
#include "Engine/Engine/Scene.h"
#include "RecordingPanelFrames.h"
#include "Support/HeadlessGui.h"
#include "Support/SceneHarness.h"

using namespace test_support;

namespace {

// Remembers the tick numbers it ran since its last start: recorded ones are 1000 and above, live ones below.
class TickScene : public engine_test::TickListScene {
public:
    void on_start() override {
        TickListScene::on_start();
        ticks.clear();
    }
};

constexpr uint32_t kFirstRecordedTick = 1000;

enum class Before { Nothing, Play, PlayPaused };

struct ReloadCase {
    const char* name;
    Before before;
    // The package the Reload finds: the game's own, or one cut short, which the scene survives unrestarted.
    bool damaged_package;
};

void PrintTo(const ReloadCase& c, std::ostream* out) { *out << c.name; }

class ReloadDuringPlayBack : public ::testing::TestWithParam<ReloadCase> {
protected:
    struct Run {
        std::vector<uint32_t> ticks; // what the scene ran since its last start
        int starts = 0;
        uint32_t state = 0;
        std::string notice;
        std::string panel;
        std::vector<std::string> log;
    };

    // Two frames after the start, `before` is pressed; two frames later Reload; then six frames. Every frame is
    // 1/60 s on the engine's clock, so the live ticks of two runs are numbered alike.
    Run run(Before before) {
        // A copy of the game's package of the test's own, which the damaged case cuts short.
        std::filesystem::remove("assets.bin");
        std::filesystem::copy_file(PELLMAR_ASSETS_BIN, "assets.bin");
        EngineConfig config = windowless_config();
        config.time_source = [ns = uint64_t{0}]() mutable { return ns += 16'666'667u; };
        Engine engine(config);
        auto scene = std::make_shared<TickScene>();
        engine.set_scene(scene);
        engine.startup();
        engine.run_frame();
        engine.run_frame();
        if (before != Before::Nothing) {
            engine.play_recording(before == Before::PlayPaused, 3);
        }
        engine.run_frame();
        engine.run_frame();
        if (before != Before::Nothing) {
            EXPECT_TRUE(engine.replaying());
            EXPECT_FALSE(scene->ticks.empty());
            EXPECT_GE(scene->ticks.front(), kFirstRecordedTick) << "the records reach the scene";
        }
        if (GetParam().damaged_package) {
            std::filesystem::resize_file("assets.bin", 1000);
        }
        Run out;
        {
            StdoutCapture capture;
            engine.event_bus().publish(ReloadEvent{});
            for (int frame = 0; frame < 8; ++frame) {
                engine.run_frame();
            }
            out.log = log_messages(capture.finish());
        }
        out.ticks = scene->ticks;
        out.starts = scene->starts;
        out.state = engine.recording_state();
        out.notice = engine.recording_notice();
        out.panel = gui.frame([&] { engine.draw_recording_panel(); });
        engine.shutdown();
        return out;
    }

    AssetsWorkingDir dir;
    HeadlessGui gui;
};

TEST_P(ReloadDuringPlayBack, EndsItWithALineAndLeavesTheSceneAsACleanReloadDoes) {
    engine_test::write_recording_file(
        engine_test::ticking_records(200, kFirstRecordedTick, ViewportRect{0, 0, 1280, 720}));
    const Run clean = run(Before::Nothing);
    const Run played = run(GetParam().before);

    if (GetParam().damaged_package) {
        // The scene is kept and the records go on reaching it: nothing restarted under the play-back.
        EXPECT_EQ(clean.starts, 1);
        EXPECT_EQ(played.starts, 2) << "the play-back's own restart only";
        EXPECT_TRUE(played.state == Engine::kReplayPlaying || played.state == Engine::kReplayPaused);
        EXPECT_TRUE(played.notice.empty()) << played.notice;
        return;
    }
    const std::string line = "Reload restarted the scene: the play-back has ended";
    EXPECT_EQ(played.state, Engine::kRecordingIdle);
    EXPECT_EQ(played.notice, line);
    EXPECT_NE(played.panel.find(line), std::string::npos) << played.panel;
    EXPECT_EQ(std::count(played.log.begin(), played.log.end(), line), 1) << "in game.log once";
    EXPECT_EQ(played.starts, clean.starts + 1) << "the play-back's restart and the Reload's";
    // The model: the frames after a Reload without a play-back, all live and one tick each.
    ASSERT_FALSE(clean.ticks.empty());
    EXPECT_LT(clean.ticks.back(), kFirstRecordedTick);
    EXPECT_EQ(played.ticks, clean.ticks) << "no record reached the reloaded scene";
    EXPECT_EQ(clean.notice, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReloadDuringPlayBack,
                         ::testing::Values(ReloadCase{"playing", Before::Play, false},
                                           ReloadCase{"paused", Before::PlayPaused, false},
                                           ReloadCase{"playing_with_a_damaged_package", Before::Play, true}),
                         [](const ::testing::TestParamInfo<ReloadCase>& info) { return std::string(info.param.name); });

} // namespace
