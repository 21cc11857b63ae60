// "Finish" against what may lie at recording.bin and beside it: a leftover at the old temporary name (a named
// pipe, a link to another file, a directory) neither blocks nor redirects the write; what is at recording.bin
// and is no regular file is refused and stays, as is a recording.bin its owner made read-only; a replaced one
// keeps its mode; each failure names the file that failed.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Engine/Engine/Engine.h"
#include "Engine/Engine/Recording.h"
#include "Engine/Engine/Scene.h"
#include "RecordingPanelFrames.h"
#include "Support/HeadlessGui.h"
#include "Support/Launcher.h"
#include "Support/SceneHarness.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

void write_with_mode(const char* path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_EQ(chmod(path, mode), 0);
}

mode_t mode_of(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 ? info.st_mode & 07777 : static_cast<mode_t>(-1);
}

bool holds_with_mode(const char* path, const std::string& bytes, mode_t mode) {
    return fs::is_regular_file(fs::symlink_status(path)) && mode_of(path) == mode && read_file(path) == bytes;
}

struct FinishCase {
    const char* name;
    std::function<void()> prepare; // in the working directory, which holds assets.bin and other.bin
    // Empty: "Finish" writes recording.bin. Otherwise the line reported, up to its reason.
    const char* failure;
    std::function<bool()> kept; // what the case put there is as it was
};

void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }

class FinishWith : public ::testing::TestWithParam<FinishCase> {
protected:
    void SetUp() override {
        std::ofstream("other.bin", std::ios::binary) << "someone else's file";
        engine.set_scene(scene);
        engine.startup();
        frame();
    }
    void TearDown() override { engine.shutdown(); }

    void frame() { engine_test::recording_panel_frame(engine); }
    void press(const char* label) { engine_test::press_recording_button(engine, label); }

    AssetsWorkingDir dir;
    HeadlessGui gui;
    std::vector<std::string> reported;
    Engine engine{[this] {
        EngineConfig config = windowless_config();
        config.report_failure = [this](std::string_view line) { reported.emplace_back(line); };
        return config;
    }()};
    std::shared_ptr<engine_test::TickListScene> scene = std::make_shared<engine_test::TickListScene>();
};

TEST_P(FinishWith, WritesItsWholeFileOrNamesTheFileThatFailed) {
    GetParam().prepare();
    press("Record");
    ASSERT_EQ(engine.recording_state(), Engine::kRecordingActive);
    frame();
    // Ends the test run instead of hanging it when the write waits on a named pipe.
    alarm(30);
    press("Finish");
    alarm(0);
    EXPECT_EQ(engine.recording_state(), Engine::kRecordingIdle);
    EXPECT_TRUE(GetParam().kept());
    EXPECT_EQ(read_file("other.bin"), "someone else's file");
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        EXPECT_EQ(entry.path().filename().string().find("recording.bin.partial-"), std::string::npos)
            << "left behind: " << entry.path();
    }
    if (GetParam().failure[0] != '\0') {
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_TRUE(reported[0].starts_with(GetParam().failure)) << reported[0];
        EXPECT_TRUE(reported[0].ends_with("; the previous recording is kept")) << reported[0];
        return;
    }
    EXPECT_TRUE(reported.empty()) << reported[0];
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(kRecordingFile)));
    std::ostringstream recorded(std::ios::binary);
    write_recording(engine.records(), recorded);
    EXPECT_TRUE(read_file(kRecordingFile) == recorded.str()) << "the recording just made, whole";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FinishWith,
    ::testing::Values(
        FinishCase{"named_pipe_at_the_old_temporary_name", [] { ASSERT_EQ(mkfifo("recording.bin.partial", 0644), 0); },
                   "", [] { return fs::is_fifo("recording.bin.partial"); }},
        FinishCase{"link_to_another_file_at_the_old_temporary_name",
                   [] { fs::create_symlink("other.bin", "recording.bin.partial"); }, "",
                   [] { return fs::read_symlink("recording.bin.partial") == "other.bin"; }},
        FinishCase{"directory_at_the_old_temporary_name", [] { fs::create_directory("recording.bin.partial"); }, "",
                   [] { return fs::is_directory("recording.bin.partial"); }},
        FinishCase{"link_at_recording_bin", [] { fs::create_symlink("other.bin", kRecordingFile); }, "",
                   [] { return true; }},
        FinishCase{"named_pipe_at_recording_bin", [] { ASSERT_EQ(mkfifo(kRecordingFile, 0644), 0); },
                   "Cannot write recording.bin: Not a regular file (a named pipe)",
                   [] { return fs::is_fifo(kRecordingFile); }},
        FinishCase{"directory_at_recording_bin", [] { fs::create_directory(kRecordingFile); },
                   "Cannot write recording.bin: Is a directory", [] { return fs::is_directory(kRecordingFile); }},
        FinishCase{"read_only_recording_bin", [] { write_with_mode(kRecordingFile, "an old recording", 0444); },
                   "Cannot write recording.bin: Is read-only (no write permission for its owner)",
                   [] { return holds_with_mode(kRecordingFile, "an old recording", 0444); }},
        // Replaced, and the new file keeps the mode the user gave the old one.
        FinishCase{"recording_bin_read_by_its_group", [] { write_with_mode(kRecordingFile, "an old recording", 0640); },
                   "", [] { return mode_of(kRecordingFile) == 0640; }}),
    [](const ::testing::TestParamInfo<FinishCase>& info) { return std::string(info.param.name); });

} // namespace
