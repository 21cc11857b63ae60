// The "Recording" panel pressed through the GUI, and the play-back states it drives: play, pause, steps
// forward and backward, restart, the end of the records, and files that cannot be played.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Engine/Engine/Engine.h"
#include "Engine/Engine/Interrupt.h"
#include "Engine/Engine/Recording.h"
#include "Engine/Engine/Scene.h"
#include "Engine/Platform/MemoryRoom.h"
#include "Engine/Random.h"
#include "RecordingPanelFrames.h"
#include "Support/FileSizeLimit.h"
#include "Support/HeadlessGui.h"
#include "Support/InputEvents.h"
#include "Support/Launcher.h"
#include "Support/SceneHarness.h"

using namespace test_support;

namespace {

// Remembers the recorded tick numbers it ran since its last start, and the first random numbers it saw.
class ReplayScene : public engine_test::TickListScene {
public:
    int32_t first_draw = -1;
    int first_rand = -1;

    void on_start() override {
        TickListScene::on_start();
        ticks.clear();
        first_draw = random_draw();
        first_rand = std::rand();
    }
};

RecordedEvent raw_event(const SDL_Event& event) {
    RecordedEvent raw;
    std::memcpy(raw.data(), &event, raw.size());
    return raw;
}

std::vector<uint32_t> range(uint32_t from, uint32_t to) {
    std::vector<uint32_t> out;
    for (uint32_t t = from; t < to; ++t) {
        out.push_back(t);
    }
    return out;
}

class RecordingPanel : public ::testing::Test {
protected:
    void SetUp() override {
        engine.set_scene(scene);
        engine.startup();
        frame();
    }
    void TearDown() override { engine.shutdown(); }

    // A recording of `count` frames whose tick numbers are 100, 101, ...; frame 3 did not tick.
    void write_file(uint32_t count) {
        std::vector<TickRecord> records = engine_test::ticking_records(count, 100, ViewportRect{0, 0, 400, 400});
        if (count > 3) {
            records[3].tick.run_simulation_tick = 0;
        }
        engine_test::write_recording_file(records);
    }
    std::vector<uint32_t> ticked(uint32_t from, uint32_t to) {
        std::vector<uint32_t> out;
        for (uint32_t t : range(100 + from, 100 + to)) {
            if (t != 103) {
                out.push_back(t);
            }
        }
        return out;
    }

    void frame() { engine_test::recording_panel_frame(engine); }
    void press(const char* label) { engine_test::press_recording_button(engine, label); }
    // One GUI frame with the panel, then one engine frame; the texts the panel drew.
    std::string panel_texts() {
        const std::string texts = gui.frame([&] { engine.draw_recording_panel(); });
        engine.run_frame();
        return texts;
    }

    AssetsWorkingDir dir;
    HeadlessGui gui;
    std::vector<std::string> reported;
    // A seek's slices are timed on this clock: each read takes seek_step_ns, or the real time while it is 0.
    uint64_t seek_step_ns = 0;
    uint64_t seek_ns = 0;
    // The same for the slices of a recording's read.
    uint64_t read_step_ns = 0;
    uint64_t read_ns = 0;
    Engine engine{[this] {
        EngineConfig config = windowless_config();
        config.report_failure = [this](std::string_view line) { reported.emplace_back(line); };
        config.seek_time_source = [this] { return seek_step_ns == 0 ? monotonic_ns() : seek_ns += seek_step_ns; };
        config.read_time_source = [this] { return read_step_ns == 0 ? monotonic_ns() : read_ns += read_step_ns; };
        return config;
    }()};
    std::shared_ptr<ReplayScene> scene = std::make_shared<ReplayScene>();
};

TEST_F(RecordingPanel, PlayFeedsOneRecordPerFrameAndEndsIdle) {
    write_file(8);
    random_draw();
    press("Play");
    EXPECT_EQ(scene->starts, 2) << "play restarts the scene";
    // Both generators start again from 0 at the restart.
    std::mt19937 fresh(0);
    EXPECT_EQ(scene->first_draw, static_cast<int32_t>(fresh() >> 1));
    std::srand(0);
    EXPECT_EQ(scene->first_rand, std::rand());

    while (engine.recording_state() == Engine::kReplayPlaying && scene->ticks.size() < 20) {
        frame();
    }
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    EXPECT_EQ(scene->ticks, ticked(0, 8)) << "every record once, the frozen one without a tick";
    EXPECT_EQ(engine.replay_index(), 8);
    // Live again: the scene ticks from the clock.
    frame();
    EXPECT_LT(scene->ticks.back(), 100u);
}

TEST_F(RecordingPanel, PlayPausedReplaysTheStartIndexThenStepsBothWays) {
    write_file(10);
    // What "Play Paused" does with "Start at index" at 6.
    engine.play_recording(true, 6);
    frame();
    EXPECT_EQ(engine.recording_state(), Engine::kReplayPaused);
    EXPECT_EQ(scene->ticks, ticked(0, 6)) << "six records in the first frame";
    EXPECT_EQ(engine.replay_index(), 6);
    frame();
    EXPECT_EQ(scene->ticks, ticked(0, 6)) << "paused: nothing more";

    press("Step Forward");
    EXPECT_EQ(scene->ticks, ticked(0, 7));
    EXPECT_EQ(engine.replay_index(), 7);

    const int starts = scene->starts;
    press("Step Backwards");
    EXPECT_EQ(scene->starts, starts + 1) << "a step back restarts the scene";
    EXPECT_EQ(scene->ticks, ticked(0, 6));
    EXPECT_EQ(engine.replay_index(), 6);

    press("Restart");
    EXPECT_EQ(scene->starts, starts + 2);
    EXPECT_TRUE(scene->ticks.empty()) << "restart replays nothing";
    EXPECT_EQ(engine.replay_index(), 0);
    EXPECT_EQ(engine.recording_state(), Engine::kReplayPaused);

    // Stepping back at the first records restarts and replays nothing.
    press("Step Backwards");
    EXPECT_TRUE(scene->ticks.empty());
    EXPECT_EQ(engine.replay_index(), 0);
    press("Step Forward");
    press("Step Backwards");
    EXPECT_TRUE(scene->ticks.empty());
    EXPECT_EQ(engine.replay_index(), 0);

    press("Resume");
    EXPECT_EQ(engine.recording_state(), Engine::kReplayPlaying);
    while (engine.recording_state() == Engine::kReplayPlaying) {
        frame();
    }
    EXPECT_EQ(scene->ticks, ticked(0, 10));
}

// Every record costs a third of a slice on the seek's clock: the slice is read at its start and after each record,
// so the third record ends it.
constexpr uint64_t kThirdOfASlice = Engine::kSeekSliceNs / 3 + 1;

TEST_F(RecordingPanel, ALongSeekReplaysASliceAFrameInOrderAndShowsItsProgress) {
    write_file(100);
    seek_step_ns = kThirdOfASlice;
    engine.play_recording(true, 100);
    for (int32_t frames = 1; frames <= 33; ++frames) {
        const std::string texts = panel_texts();
        ASSERT_EQ(engine.replay_index(), 3 * frames) << "three records a frame";
        ASSERT_TRUE(engine.seeking());
        ASSERT_EQ(scene->ticks, ticked(0, static_cast<uint32_t>(3 * frames))) << "each record once, in order";
        if (frames > 1) {
            // The panel drawn in the frame before shows where the seek was then.
            EXPECT_NE(texts.find(fmt::format("{} current tick", 3 * (frames - 1))), std::string::npos) << texts;
            EXPECT_NE(texts.find("Seeking to tick 100"), std::string::npos) << texts;
            EXPECT_NE(texts.find("Stop"), std::string::npos) << texts;
            EXPECT_NE(texts.find("Restart"), std::string::npos) << texts;
            EXPECT_EQ(texts.find("Resume"), std::string::npos) << "no button that changes where the seek ends";
            EXPECT_EQ(texts.find("Step Forward"), std::string::npos) << texts;
            EXPECT_EQ(texts.find("Step Backwards"), std::string::npos) << texts;
        }
    }
    EXPECT_EQ(scene->starts, 2) << "one restart, at the start of the seek";
    frame();
    EXPECT_EQ(engine.replay_index(), 100);
    EXPECT_FALSE(engine.seeking());
    EXPECT_EQ(engine.recording_state(), Engine::kReplayPaused);
    EXPECT_EQ(scene->ticks, ticked(0, 100));
    const std::string texts = panel_texts();
    EXPECT_EQ(texts.find("Seeking"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Step Forward"), std::string::npos) << texts;

    // A step back over the same records is sliced the same way.
    press("Step Backwards");
    EXPECT_EQ(engine.replay_index(), 6) << "the frame of the press and the next";
    while (engine.seeking()) {
        frame();
    }
    EXPECT_EQ(engine.replay_index(), 99);
    EXPECT_EQ(scene->ticks, ticked(0, 99));
}

TEST_F(RecordingPanel, AQuitDuringASeekEndsTheRunAtTheNextFrame) {
    write_file(100);
    seek_step_ns = kThirdOfASlice;
    engine.play_recording(true, 100);
    frame();
    ASSERT_TRUE(engine.seeking());
    raise_interrupt_request();
    // The frame polls the request and delivers it between its slices; the next one ends the run.
    EXPECT_FALSE(engine.run_frame().quit);
    const int32_t reached = engine.replay_index();
    EXPECT_EQ(reached, 6);
    EXPECT_TRUE(engine.run_frame().quit);
    EXPECT_EQ(engine.replay_index(), reached) << "the last frame replays no more of the seek";
}

TEST_F(RecordingPanel, StopLeavesASeekWhereItIsAndRestartDropsIt) {
    write_file(100);
    seek_step_ns = kThirdOfASlice;
    engine.play_recording(true, 100);
    frame();
    frame();
    // Pressed in the panel drawn before the third frame's slice.
    press("Stop");
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    EXPECT_FALSE(engine.seeking());
    EXPECT_EQ(engine.replay_index(), 6);
    std::vector<uint32_t> replayed;
    for (uint32_t t : scene->ticks) {
        if (t >= 100) {
            replayed.push_back(t);
        }
    }
    EXPECT_EQ(replayed, ticked(0, 6));
    const int starts = scene->starts;
    frame();
    EXPECT_EQ(scene->starts, starts) << "no restart: the game goes on live from there";
    EXPECT_LT(scene->ticks.back(), 100u);

    engine.play_recording(true, 100);
    frame();
    press("Restart");
    EXPECT_EQ(engine.recording_state(), Engine::kReplayPaused);
    EXPECT_FALSE(engine.seeking());
    EXPECT_EQ(engine.replay_index(), 0);
    EXPECT_TRUE(scene->ticks.empty()) << "restarted, nothing replayed";
    frame();
    EXPECT_TRUE(scene->ticks.empty());
}

TEST_F(RecordingPanel, AQuitReachesTheEngineWhileThePlayBackIsPaused) {
    write_file(10);
    press("Play Paused");
    ASSERT_EQ(engine.recording_state(), Engine::kReplayPaused);
    raise_interrupt_request();
    frame();
    EXPECT_TRUE(engine.run_frame().quit) << "the quit of a paused frame ends the run";
}

TEST_F(RecordingPanel, SteppingPastTheLastRecordEndsThePlayBack) {
    write_file(3);
    press("Play Paused");
    press("Step Forward");
    press("Step Forward");
    press("Step Forward");
    EXPECT_EQ(engine.replay_index(), 3);
    EXPECT_EQ(engine.recording_state(), Engine::kReplayPaused);
    press("Step Forward");
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    std::vector<uint32_t> replayed;
    for (uint32_t t : scene->ticks) {
        if (t >= 100) {
            replayed.push_back(t);
        }
    }
    EXPECT_EQ(replayed, ticked(0, 3)) << "then live ticks";
}

TEST_F(RecordingPanel, StopLeavesTheSceneWhereThePlayBackWas) {
    write_file(10);
    press("Play");
    press("Stop");
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    size_t replayed = 0;
    for (uint32_t t : scene->ticks) {
        replayed += t >= 100 ? 1 : 0;
    }
    EXPECT_EQ(replayed, 2u) << "the frames of the two presses, the frozen record not among them";
    const int starts = scene->starts;
    frame();
    EXPECT_EQ(scene->starts, starts) << "no restart: the game goes on live";
}

TEST_F(RecordingPanel, RecordCancelAndFinish) {
    std::remove(kRecordingFile);
    press("Record");
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingActive);
    EXPECT_EQ(scene->starts, 2);
    press("Cancel");
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    EXPECT_FALSE(std::ifstream(kRecordingFile).good()) << "cancel writes nothing";

    press("Record");
    press("Finish");
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    std::ifstream in(kRecordingFile, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::vector<TickRecord> read;
    EXPECT_FALSE(read_recording(read, in).failed);
    EXPECT_EQ(read.size(), engine.records().size());
}

TEST_F(RecordingPanel, AFinishWhoseWriteFailsKeepsThePreviousRecordingByteForByte) {
    write_file(8);
    const std::string previous = read_file(kRecordingFile);
    press("Record");
    ASSERT_EQ(engine.recording_state(), Engine::kRecordingActive);
    {
        // No file may grow past 4 bytes: the new recording's count alone does not fit.
        FileSizeLimit limit(4);
        press("Finish");
    }
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    EXPECT_EQ(read_file(kRecordingFile), previous);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2)
        << "assets.bin and recording.bin, no temporary file";
    // The temporary file is the one that failed, and the line names it.
    ASSERT_EQ(reported.size(), 1u) << "the terminal gets it";
    const std::string line = reported[0];
    EXPECT_TRUE(line.starts_with("Cannot write recording.bin.partial-")) << line;
    EXPECT_TRUE(line.ends_with(": File too large; the previous recording is kept")) << line;
    const std::string texts = panel_texts();
    EXPECT_NE(texts.find(line), std::string::npos) << texts;

    // The previous recording still plays, and the press takes the line away.
    press("Play");
    EXPECT_EQ(engine.recording_state(), Engine::kReplayPlaying);
    EXPECT_EQ(panel_texts().find("Cannot write"), std::string::npos);
}

TEST_F(RecordingPanel, AFailedPlayShowsWhyUntilTheNextActionInThePanel) {
    std::filesystem::remove_all(kRecordingFile);
    press("Play");
    const std::string line = "Cannot play recording.bin: No file";
    EXPECT_NE(panel_texts().find(line), std::string::npos);
    EXPECT_NE(panel_texts().find(line), std::string::npos) << "it stays while nothing is done there";
    EXPECT_EQ(engine.recording_notice(), line);
    EXPECT_EQ(reported, std::vector<std::string>{line});

    // Pressed again, it fails again: the line is the new failure's.
    press("Play");
    EXPECT_NE(panel_texts().find(line), std::string::npos);
    EXPECT_EQ(reported.size(), 2u);

    press("Record");
    EXPECT_EQ(panel_texts().find("Cannot play"), std::string::npos) << panel_texts();
    EXPECT_TRUE(engine.recording_notice().empty());
    press("Cancel");
}

// The read's clock is asked at the slice's start and after every kRecordsPerCheck records: with each read taking a
// third of a slice, the third check ends it.
constexpr uint64_t kRecordsPerSlice = 3 * RecordingReader::kRecordsPerCheck;

TEST_F(RecordingPanel, ALongRecordingIsReadASliceAFrameWithItsProgressThenPlaysAsOneReadWhole) {
    constexpr uint32_t kCount = 1000;
    write_file(kCount);
    // The model: the file read whole by the press, then played to its end.
    engine.play_recording(false, 0);
    ASSERT_FALSE(engine.reading_recording());
    while (engine.replaying()) {
        frame();
    }
    const std::vector<uint32_t> whole = scene->ticks;
    ASSERT_EQ(whole, ticked(0, kCount));
    const int32_t whole_draw = scene->first_draw;
    const int whole_rand = scene->first_rand;

    read_step_ns = kThirdOfASlice;
    const int starts = scene->starts;
    engine.play_recording(false, 0);
    ASSERT_TRUE(engine.reading_recording());
    uint64_t read = kRecordsPerSlice;
    const std::vector<uint32_t> live = scene->ticks;
    while (engine.reading_recording()) {
        // The panel of the frame shows the read as it stood before the frame's slice.
        const uint64_t shown = read;
        const std::string texts = panel_texts();
        read = std::min<uint64_t>(read + kRecordsPerSlice, kCount);
        EXPECT_NE(texts.find("Reading recording.bin"), std::string::npos) << texts;
        EXPECT_NE(texts.find(fmt::format("{} of {} records", shown, kCount)), std::string::npos) << texts;
        EXPECT_NE(texts.find("Stop"), std::string::npos) << texts;
        EXPECT_EQ(texts.find("[ Record ]"), std::string::npos) << "no other button: " << texts;
        EXPECT_EQ(texts.find("[ Play"), std::string::npos) << texts;
        if (engine.reading_recording()) {
            ASSERT_EQ(engine.reading_progress(),
                      static_cast<float>(static_cast<double>(8 + 63 * read) / static_cast<double>(8 + 63 * kCount)));
        }
        // Frames go on while the file is read; the scene waits, neither ticked nor restarted.
        ASSERT_EQ(scene->ticks, live);
        ASSERT_EQ(scene->starts, starts);
    }
    EXPECT_EQ(read, kCount);
    EXPECT_EQ(engine.recording_state(), Engine::kReplayPlaying);
    EXPECT_EQ(engine.records().size(), kCount);
    while (engine.replaying()) {
        frame();
    }
    EXPECT_EQ(scene->starts, starts + 1);
    EXPECT_EQ(scene->ticks, whole) << "the same records in the same order";
    EXPECT_EQ(scene->first_draw, whole_draw);
    EXPECT_EQ(scene->first_rand, whole_rand);
}

TEST_F(RecordingPanel, StopLeavesARecordingsReadAtOnceAndTheGameGoesOn) {
    write_file(1000);
    read_step_ns = kThirdOfASlice;
    engine.play_recording(false, 0);
    frame();
    ASSERT_TRUE(engine.reading_recording());
    const int starts = scene->starts;
    // Pressed in the panel drawn before the second frame's slice.
    press("Stop");
    EXPECT_FALSE(engine.reading_recording());
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    frame();
    EXPECT_EQ(scene->starts, starts) << "no restart";
    EXPECT_LT(scene->ticks.back(), 100u) << "live again";
    EXPECT_NE(panel_texts().find("Play Paused"), std::string::npos) << "the idle panel";
}

TEST_F(RecordingPanel, AQuitDuringARecordingsReadEndsTheRunAtTheNextFrame) {
    write_file(1000);
    read_step_ns = kThirdOfASlice;
    engine.play_recording(false, 0);
    ASSERT_TRUE(engine.reading_recording());
    raise_interrupt_request();
    // The frame reads its slice and delivers the request; the next one ends the run and reads nothing.
    EXPECT_FALSE(engine.run_frame().quit);
    EXPECT_TRUE(engine.reading_recording());
    const float two_slices = static_cast<float>(static_cast<double>(8 + 63 * 2 * kRecordsPerSlice) / (8 + 63 * 1000));
    EXPECT_EQ(engine.reading_progress(), two_slices);
    EXPECT_TRUE(engine.run_frame().quit);
    EXPECT_EQ(engine.reading_progress(), two_slices) << "the last frame reads no more";
}

TEST_F(RecordingPanel, ALongRecordingReadOnTheRealClockTakesFramesAndGetsEveryRecord) {
    // 1,000,000 records with a few events each: 63 MB read on the real clock.
    std::vector<TickRecord> records = engine_test::ticking_records(1'000'000, 100, ViewportRect{0, 0, 400, 400});
    for (uint32_t i = 0; i < records.size(); ++i) {
        if (i % 1000 == 0) {
            records[i].events.push_back(raw_event(key_event(SDL_SCANCODE_W, i % 2000 == 0)));
        }
    }
    std::string bytes;
    {
        std::ostringstream out(std::ios::binary);
        write_recording(records, out);
        bytes = out.str();
    }
    std::ofstream(kRecordingFile, std::ios::binary | std::ios::trunc) << bytes;
    engine.play_recording(true, 0);
    int frames = 0;
    while (engine.reading_recording()) {
        frame();
        ++frames;
    }
    EXPECT_GT(frames, 1) << "the read took frames";
    ASSERT_EQ(engine.recording_state(), Engine::kReplayPaused);
    std::ostringstream again(std::ios::binary);
    write_recording(engine.records(), again);
    EXPECT_TRUE(again.str() == bytes) << "every record read as written";
}

TEST_F(RecordingPanel, ASparseRecordingClaimingMoreThanMemoryIsRefusedAtOnceAndTheGameGoesOn) {
    // 100 GiB on the disk's books, a few bytes on the disk: a count of 1.5 x 10^9 records fits the size.
    {
        std::ofstream out(kRecordingFile, std::ios::binary | std::ios::trunc);
        const uint64_t count = 1'500'000'000;
        out.write(reinterpret_cast<const char*>(&count), sizeof count);
    }
    std::filesystem::resize_file(kRecordingFile, uint64_t{100} << 30);
    ASSERT_LT(memory_room() / sizeof(TickRecord), 1'500'000'000u) << "a machine that holds the claim";
    const int starts = scene->starts;
    const auto start = std::chrono::steady_clock::now();
    press("Play");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(500));
    EXPECT_FALSE(engine.reading_recording());
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    ASSERT_EQ(reported.size(), 1u) << "the terminal gets it";
    const std::string& line = reported[0];
    const std::string claim = fmt::format("{:.1f} GB", 1.5 * static_cast<double>(sizeof(TickRecord)));
    EXPECT_TRUE(line.starts_with(
        fmt::format("Cannot play recording.bin: 1500000000 records would take {} of memory, more than the ", claim)))
        << line;
    EXPECT_TRUE(line.ends_with(" the game can still take")) << line;
    EXPECT_NE(panel_texts().find(line), std::string::npos);
    // The game goes on, live.
    frame();
    frame();
    EXPECT_EQ(scene->starts, starts);
    EXPECT_LT(scene->ticks.back(), 100u);
    std::filesystem::remove(kRecordingFile);
}

struct BadFile {
    const char* name;
    enum Kind { Missing, Bytes, NamedPipe, Directory } kind;
    std::string bytes;
    const char* reason; // the end of the log line
};

class UnplayableRecording : public RecordingPanel, public ::testing::WithParamInterface<BadFile> {};

TEST_P(UnplayableRecording, StaysIdleWithOneLogLine) {
    std::filesystem::remove_all(kRecordingFile);
    switch (GetParam().kind) {
    case BadFile::Missing:
        break;
    case BadFile::Bytes:
        std::ofstream(kRecordingFile, std::ios::binary) << GetParam().bytes;
        break;
    case BadFile::NamedPipe:
        // Nobody writes to it: opening it for reading as a plain stream would wait forever.
        ASSERT_EQ(mkfifo(kRecordingFile, 0644), 0);
        break;
    case BadFile::Directory:
        std::filesystem::create_directory(kRecordingFile);
        break;
    }
    const int starts = scene->starts;
    StdoutCapture capture;
    press("Play");
    const std::vector<std::string> lines = log_messages(capture.finish());
    std::filesystem::remove_all(kRecordingFile);
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    EXPECT_EQ(scene->starts, starts) << "nothing restarts";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Cannot play recording.bin: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().reason), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnplayableRecording,
    ::testing::Values(BadFile{"missing", BadFile::Missing, "", "No file"},
                      BadFile{"empty", BadFile::Bytes, "", "too short for its record count"},
                      BadFile{"short", BadFile::Bytes, std::string(3, '\x01'), "too short for its record count"},
                      BadFile{"huge_count", BadFile::Bytes, std::string(8, '\xff') + std::string(63, '\0'),
                              "cannot fit"},
                      BadFile{"named_pipe", BadFile::NamedPipe, "", "Not a regular file (a named pipe)"},
                      BadFile{"directory", BadFile::Directory, "", "Is a directory"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

} // namespace
