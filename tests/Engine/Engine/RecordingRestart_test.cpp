// A play-back whose own restart of the scene fails (Play, Restart, a step back, with a package that is now
// damaged or lacks what the scene needs) ends with a line saying why, and no record reaches the scene that
// runs on. A recording whose own start fails so ends too: it would hold ticks of the kept scene.

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Assets/RequiredAssets.h"
#include "Engine/Engine/Engine.h"
#include "Engine/Engine/Recording.h"
#include "Engine/Engine/Scene.h"
#include "RecordingPanelFrames.h"
#include "Support/HeadlessGui.h"
#include "Support/PackageFiles.h"
#include "Support/SceneHarness.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

constexpr AssetName kFloor{AssetKind::Sprite, "floor"};
constexpr std::array<AssetName, 1> kNeeded{kFloor};

// Needs the floor sprite, as the game scene does, and remembers every tick it ran across its starts: recorded
// ones are 1000 and above, live ones below.
class FloorScene : public engine_test::TickListScene {
public:
    std::span<const AssetName> required_assets() const override { return kNeeded; }

    long recorded_ticks() const {
        return std::count_if(ticks.begin(), ticks.end(), [](uint32_t t) { return t >= kFirstRecordedTick; });
    }
    static constexpr uint32_t kFirstRecordedTick = 1000;
};

// The working directory's assets.bin is a link to the build's package: the damage replaces the link.
void cut_package_short() {
    fs::remove("assets.bin");
    fs::copy_file(PELLMAR_ASSETS_BIN, "assets.bin");
    fs::resize_file("assets.bin", 1000);
}

void drop_the_floor() {
    fs::remove("assets.bin");
    write_package_file(package_without(built_package(), kFloor), "assets.bin");
}

enum class Trigger { Play, Restart, StepBackwards };

struct RestartCase {
    const char* name;
    Trigger trigger;
    void (*damage)();
    // Why the restart failed, as the line gives it after its own words: the start of it.
    const char* reason;
    bool scene_started_again; // on the package it ran on, after the new one lacked the floor
};

void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.name; }

const char* const kMalformed = "Malformed asset file ./assets.bin";
const char* const kNoFloor = "./assets.bin has no sprite \"floor\" (GetByName: No asset found)";

class FailedRestart : public ::testing::TestWithParam<RestartCase> {
protected:
    void SetUp() override {
        engine.set_scene(scene);
        engine.startup();
        engine_test::recording_panel_frame(engine);
    }
    void TearDown() override { engine.shutdown(); }

    AssetsWorkingDir dir;
    HeadlessGui gui;
    std::vector<std::string> reported;
    Engine engine{[this] {
        EngineConfig config = windowless_config();
        config.time_source = [ns = uint64_t{0}]() mutable { return ns += 16'666'667u; };
        config.report_failure = [this](std::string_view line) { reported.emplace_back(line); };
        return config;
    }()};
    std::shared_ptr<FloorScene> scene = std::make_shared<FloorScene>();
};

TEST_P(FailedRestart, EndsThePlayBackWithItsReasonAndFeedsNoRecord) {
    const RestartCase& c = GetParam();
    engine_test::write_recording_file(
        engine_test::ticking_records(200, FloorScene::kFirstRecordedTick, ViewportRect{0, 0, 1280, 720}));
    if (c.trigger != Trigger::Play) {
        // Paused at record 5 of a play-back that started on the sound package.
        engine.play_recording(true, 5);
        engine_test::recording_panel_frame(engine);
        ASSERT_EQ(engine.recording_state(), Engine::kReplayPaused);
        ASSERT_EQ(scene->recorded_ticks(), 5) << "the records reach the scene";
    }
    const long recorded_before = scene->recorded_ticks();
    const int starts_before = scene->starts;
    c.damage();

    std::vector<std::string> log;
    {
        StdoutCapture capture;
        const char* button =
            c.trigger == Trigger::Play ? "Play" : (c.trigger == Trigger::Restart ? "Restart" : "Step Backwards");
        engine_test::press_recording_button(engine, button);
        for (int frame = 0; frame < 6; ++frame) {
            engine_test::recording_panel_frame(engine);
        }
        log = log_messages(capture.finish());
    }

    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    const std::string opening = "Cannot play recording.bin: the scene could not restart: ";
    const std::string& notice = engine.recording_notice();
    EXPECT_EQ(notice.rfind(opening + c.reason, 0), 0u) << notice;
    const std::string panel = gui.frame([&] { engine.draw_recording_panel(); });
    EXPECT_NE(panel.find(notice), std::string::npos) << panel;
    EXPECT_EQ(std::count(log.begin(), log.end(), notice), 1) << "in game.log once";
    EXPECT_EQ(reported, std::vector<std::string>{notice}) << "on the terminal";
    EXPECT_EQ(engine.control_bar_notice(), "") << "no Reload failed";

    EXPECT_EQ(scene->starts, starts_before + (c.scene_started_again ? 1 : 0));
    EXPECT_EQ(scene->recorded_ticks(), recorded_before) << "no record reached the scene after the failed restart";
    ASSERT_FALSE(scene->ticks.empty());
    EXPECT_LT(scene->ticks.back(), FloorScene::kFirstRecordedTick) << "the scene runs on live";
}

TEST_F(FailedRestart, EndsARecordingThatCouldNotStartItsScene) {
    engine_test::recording_panel_frame(engine);
    drop_the_floor();
    const int starts_before = scene->starts;
    engine_test::press_recording_button(engine, "Record");
    for (int frame = 0; frame < 6; ++frame) {
        engine_test::recording_panel_frame(engine);
    }

    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    const std::string expected = std::string("Cannot record: the scene could not restart: ") + kNoFloor;
    EXPECT_EQ(engine.recording_notice(), expected);
    EXPECT_EQ(reported, std::vector<std::string>{expected}) << "on the terminal";
    EXPECT_EQ(engine.control_bar_notice(), "") << "no Reload failed";
    EXPECT_EQ(scene->starts, starts_before + 1) << "started again on the package it ran on";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedRestart,
    ::testing::Values(
        RestartCase{"play_a_package_cut_short", Trigger::Play, cut_package_short, kMalformed, false},
        RestartCase{"play_a_package_without_the_floor", Trigger::Play, drop_the_floor, kNoFloor, true},
        RestartCase{"restart_a_package_cut_short", Trigger::Restart, cut_package_short, kMalformed, false},
        RestartCase{"step_back_a_package_without_the_floor", Trigger::StepBackwards, drop_the_floor, kNoFloor, true}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

} // namespace
