// The GUI settings file read by the back end and handed to the library from memory, and the library's settings
// text saved by the back end whole or not at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Engine/Engine/EditorLayout.h"
#include "Engine/Engine/Engine.h"
#include "Engine/Engine/EngineEvents.h"
#include "Engine/Graphics/Backends/OpenGL/GuiSettings.h"
#include "Support/HeadlessGui.h"
#include "Support/Launcher.h"
#include "Support/PartialFiles.h"
#include "Support/PrivateDisk.h"
#include "Support/SceneHarness.h"

namespace {

const std::string kProbe = "[Window][Probe]\nPos=10,20\nSize=30,40\nCollapsed=0\n\n";

// Whatever the file holds, the settings count as loaded afterwards, so the library's first frame (which would
// read a file of no bytes past its buffer) leaves the file alone; only a file of settings of a sensible size
// loads them.
TEST(GuiSettings, OnlyAFileOfSettingsOfASensibleSizeLoadsAndTheLibraryNeverReadsItAgain) {
    struct Case {
        const char* name;
        std::optional<std::string> file; // none: no file there
        bool loads;
    };
    const Case cases[] = {
        {"settings", kProbe, true},
        {"a file of no bytes", std::string(), false},
        {"no file", std::nullopt, false},
        {"past the size limit", kProbe + std::string(kMaxGuiSettingsBytes, '\n'), false},
        {"at the size limit", kProbe + std::string(kMaxGuiSettingsBytes - kProbe.size(), '\n'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        const std::string path = (dir.path() / "imgui.ini").string();
        if (c.file) {
            std::ofstream(path, std::ios::binary) << *c.file;
        }
        HeadlessGui gui;
        ImGui::GetIO().IniFilename = path.c_str();
        gui_load_settings(path.c_str());
        EXPECT_TRUE(GImGui->SettingsLoaded);
        gui.frame([] {});
        const std::string loaded = ImGui::SaveIniSettingsToMemory();
        EXPECT_EQ(loaded.find("[Window][Probe]\nPos=10,20\nSize=30,40") != std::string::npos, c.loads) << loaded;
        // Nothing is written back into a folder that is about to go.
        ImGui::GetIO().IniFilename = nullptr;
    }
}

// Once loaded, a later call reads nothing: the settings of a running session are not replaced by the file's.
TEST(GuiSettings, SettingsAreLoadedOnce) {
    test_support::TempDir dir;
    const std::string path = (dir.path() / "imgui.ini").string();
    HeadlessGui gui;
    gui_load_settings(nullptr);
    EXPECT_TRUE(GImGui->SettingsLoaded);
    std::ofstream(path, std::ios::binary) << kProbe;
    gui_load_settings(path.c_str());
    EXPECT_EQ(std::string(ImGui::SaveIniSettingsToMemory()).find("[Window][Probe]"), std::string::npos);
}

namespace fs = std::filesystem;

// A settings file as the game leaves it, with the editor's splits.
const std::string kSplitsFile = "[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n\n"
                                "[EditorLayout][Splits]\nLeft=0.2500\nViewport=0.6000\nRightRow1=0.5000\n\n";

bool holds_loaded_splits() { return editor_splits().left == 0.25f && editor_splits().viewport == 0.6f; }

// A GUI that asks for its settings to be saved the frame after they change, with the editor's splits among them.
void start_gui() {
    ImGui::GetIO().IniSavingRate = 0.001f;
    install_editor_layout_settings();
}

// Changes the settings and runs frames until the library asks for them to be saved, as it does a while after a
// change.
void change_settings_until_asked(HeadlessGui& gui) {
    editor_splits().left = 0.4f;
    ImGui::MarkIniSettingsDirty();
    for (int i = 0; i < 3 && !ImGui::GetIO().WantSaveIniSettings; ++i) {
        gui.frame([] {});
    }
}

struct SettingsFileCase {
    const char* name;
    // Sets up the directory: "other.ini" already holds the settings with the splits.
    std::function<void(const fs::path& ini, const fs::path& other)> prepare;
    bool loads;                     // the splits come from the file
    bool saved;                     // afterwards "imgui.ini" is a regular file holding the new settings text
    std::vector<std::string> lines; // the log lines, each up to its end
    std::function<bool(const fs::path& ini, const fs::path& other)> kept; // what the case put there stays
};

void PrintTo(const SettingsFileCase& c, std::ostream* os) { *os << c.name; }

class GuiSettingsFile : public ::testing::TestWithParam<SettingsFileCase> {};

// Read before the first frame and saved when the library asks for it and at the end of the session: whatever is
// at the name or beside it, the game never waits on it, never writes through a link, never leaves a temporary file
// and never saves over a file it did not load, which it says once, also to the terminal.
TEST_P(GuiSettingsFile, LoadsAndSavesOnlyARegularFile) {
    test_support::TempDir dir;
    const fs::path ini = dir.path() / "imgui.ini";
    const fs::path other = dir.path() / "other.ini";
    std::ofstream(other, std::ios::binary) << kSplitsFile;
    GetParam().prepare(ini, other);

    test_support::StdoutCapture capture;
    HeadlessGui gui;
    start_gui();
    // Ends the test run instead of hanging it when an open waits on a named pipe.
    alarm(30);
    GuiSettingsSaver saver;
    std::vector<std::string> reported;
    saver.load(ini.c_str(), [&](std::string_view line) { reported.emplace_back(line); });
    const bool loaded = holds_loaded_splits();
    gui.frame([] {});
    change_settings_until_asked(gui);
    const bool asked = ImGui::GetIO().WantSaveIniSettings;
    saver.save_when_asked(ini.c_str());
    EXPECT_FALSE(ImGui::GetIO().WantSaveIniSettings) << "the request is answered";
    saver.save(ini.c_str()); // as at the end of the session
    alarm(0);
    const std::vector<std::string> lines = test_support::log_messages(capture.finish());
    const std::string expected = ImGui::SaveIniSettingsToMemory();

    EXPECT_TRUE(asked);
    EXPECT_EQ(loaded, GetParam().loads);
    if (GetParam().saved) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ini)));
        const std::string text = test_support::read_file(ini);
        EXPECT_EQ(text, expected);
        EXPECT_NE(text.find("[EditorLayout][Splits]\nLeft=0.4000\n"), std::string::npos) << text;
    }
    EXPECT_TRUE(GetParam().kept(ini, other));
    EXPECT_EQ(test_support::read_file(other), kSplitsFile) << "a file the name links to is left alone";
    ASSERT_EQ(lines.size(), GetParam().lines.size()) << ::testing::PrintToString(lines);
    ASSERT_EQ(reported.size(), GetParam().lines.size()) << ::testing::PrintToString(reported);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = fmt::format(fmt::runtime(GetParam().lines[i]), ini.string());
        EXPECT_TRUE(lines[i].ends_with(line)) << lines[i];
        EXPECT_EQ(reported[i], line);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        EXPECT_FALSE(test_support::is_partial_file_of(ini, entry.path())) << "left behind: " << entry.path();
    }
    editor_splits() = EditorSplits{};
}

// Settings of the editor's splits made larger than the reader takes.
const std::string kOversizedFile = kSplitsFile + std::string(kMaxGuiSettingsBytes, '\n');

bool always(const fs::path&, const fs::path&) { return true; }

INSTANTIATE_TEST_SUITE_P(
    Table, GuiSettingsFile,
    ::testing::Values(
        SettingsFileCase{
            "regular_file",
            [](const fs::path& ini, const fs::path&) { std::ofstream(ini, std::ios::binary) << kSplitsFile; },
            true,
            true,
            {},
            always},
        SettingsFileCase{"no_file", [](const fs::path&, const fs::path&) {}, false, true, {}, always},
        // What a crash or a full disk leaves behind holds nothing of the user's.
        SettingsFileCase{"file_of_no_bytes",
                         [](const fs::path& ini, const fs::path&) { std::ofstream(ini, std::ios::binary); },
                         false,
                         true,
                         {},
                         always},
        SettingsFileCase{
            "past_the_size_limit",
            [](const fs::path& ini, const fs::path&) { std::ofstream(ini, std::ios::binary) << kOversizedFile; },
            false,
            false,
            {"GUI settings file {} is larger than 1048576 bytes: not loaded, and the file will not be saved over"},
            [](const fs::path& ini, const fs::path&) { return test_support::read_file(ini) == kOversizedFile; }},
        SettingsFileCase{"named_pipe",
                         [](const fs::path& ini, const fs::path&) { mkfifo(ini.c_str(), 0644); },
                         false,
                         false,
                         {"Cannot read {}: Not a regular file (a named pipe); the GUI settings are not loaded and the "
                          "file will not be saved over"},
                         [](const fs::path& ini, const fs::path&) { return fs::is_fifo(ini); }},
        SettingsFileCase{
            "directory",
            [](const fs::path& ini, const fs::path&) { fs::create_directory(ini); },
            false,
            false,
            {"Cannot read {}: Is a directory; the GUI settings are not loaded and the file will not be saved over"},
            [](const fs::path& ini, const fs::path&) { return fs::is_directory(ini); }},
        SettingsFileCase{"link_to_another_file",
                         [](const fs::path& ini, const fs::path& other) { fs::create_symlink(other, ini); },
                         true,
                         true,
                         {},
                         always},
        SettingsFileCase{"named_pipe_at_the_old_temporary_name",
                         [](const fs::path& ini, const fs::path&) {
                             std::ofstream(ini, std::ios::binary) << kSplitsFile;
                             mkfifo((ini.string() + ".partial").c_str(), 0644);
                         },
                         true,
                         true,
                         {},
                         [](const fs::path& ini, const fs::path&) { return fs::is_fifo(ini.string() + ".partial"); }},
        SettingsFileCase{"link_at_the_old_temporary_name",
                         [](const fs::path& ini, const fs::path& other) {
                             std::ofstream(ini, std::ios::binary) << kSplitsFile;
                             fs::create_symlink(other, ini.string() + ".partial");
                         },
                         true,
                         true,
                         {},
                         [](const fs::path& ini, const fs::path& other) {
                             return fs::read_symlink(ini.string() + ".partial") == other;
                         }}),
    [](const ::testing::TestParamInfo<SettingsFileCase>& info) { return std::string(info.param.name); });

// A full disk of 64 KiB of its own. The settings text outgrows what the old file and the free room hold together,
// so a save that empties the file before writing it would cut it short.
TEST(GuiSettingsFullDisk, ASaveThatDoesNotFitKeepsTheOldFileAndIsLoggedOnce) {
    test_support::TempDir dir;
    const fs::path mount_point = dir.path() / "small";
    const test_support::PrivateDiskOutcome outcome = test_support::run_on_private_disk(mount_point, "64k", [&] {
        const fs::path ini = mount_point / "imgui.ini";
        // The old file: the splits, after the settings of many windows (about 5 KB).
        std::string old;
        for (int i = 0; i < 80; ++i) {
            old += fmt::format("[Window][Old {}]\nPos=10,10\nSize=300,200\nCollapsed=0\n\n", i);
        }
        old += kSplitsFile;
        std::ofstream(ini, std::ios::binary) << old;
        // Fill what is left.
        {
            std::ofstream filler(mount_point / "filler", std::ios::binary);
            const std::string block(1024, 'f');
            for (int i = 0; i < 64 && filler; ++i) {
                filler << block << std::flush;
            }
        }
        test_support::StdoutCapture capture;
        HeadlessGui gui;
        start_gui();
        gui_load_settings(ini.c_str());
        if (!holds_loaded_splits()) {
            return 10;
        }
        // Settings of 200 windows: about 12 KB, more than the old file's pages.
        gui.frame([] {
            for (int i = 0; i < 200; ++i) {
                ImGui::Begin(fmt::format("New {}", i).c_str());
                ImGui::End();
            }
        });
        GuiSettingsSaver saver;
        for (int attempt = 0; attempt < 3; ++attempt) {
            change_settings_until_asked(gui);
            if (!ImGui::GetIO().WantSaveIniSettings) {
                return 15;
            }
            saver.save_when_asked(ini.c_str());
        }
        saver.save(ini.c_str()); // as at the end of the session
        if (test_support::read_file(ini) != old) {
            return 11;
        }
        const std::vector<std::string> failed = test_support::log_messages(capture.finish());
        if (failed.size() != 1 || failed[0].find("Cannot write " + ini.string() + ".partial-") == std::string::npos ||
            !failed[0].ends_with(": No space left on device; the previous GUI settings are kept")) {
            return 12;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(mount_point)) {
            if (test_support::is_partial_file_of(ini, entry.path())) {
                return 13;
            }
        }
        // Room again: the next save writes the whole text.
        fs::remove(mount_point / "filler");
        saver.save(ini.c_str());
        const std::string saved = test_support::read_file(ini);
        if (saved != ImGui::SaveIniSettingsToMemory() || saved.find("[Window][New 199]") == std::string::npos ||
            saved.find("[EditorLayout][Splits]\nLeft=0.4000\n") == std::string::npos) {
            return 14;
        }
        return 0;
    });
    if (!outcome.permitted) {
        GTEST_SKIP() << test_support::kMountingNotPermitted;
    }
    // 10: the splits did not load; 15: the library did not ask for a save; 11: the old file changed; 12: not one line
    // naming the temporary file and the full disk; 13: a temporary file left; 14: the save after room was made is not
    // the whole settings text.
    EXPECT_EQ(outcome.exit_code, 0);
}

// A whole session on the real back end in a folder of its own: the settings file is read before the first frame,
// the editor is opened and a split moved (so the GUI soon asks for a save) and the session ends as a quit ends it. A
// file of settings is saved over during the session and at its end; an oversized one stays byte for byte, and the line
// saying so is logged and reported once.
TEST(GuiSettingsSession, AFileNotLoadedIsLeftAsItIsWhileTheEditorIsOpenAndAtTheEnd) {
    struct Case {
        const char* name;
        std::string file;
        bool saved_over;
    };
    const Case cases[] = {
        {"settings", kSplitsFile, true},
        {"past the size limit", kOversizedFile, false},
    };
    const std::string unloaded =
        "GUI settings file imgui.ini is larger than 1048576 bytes: not loaded, and the file will not be saved over";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::AssetsWorkingDir dir;
        const fs::path ini = dir.path() / "imgui.ini";
        std::ofstream(ini, std::ios::binary) << c.file;
        std::vector<std::string> reported;
        EngineConfig config = test_support::fixed_clock_window_config();
        config.report_failure = [&](std::string_view line) { reported.emplace_back(line); };

        test_support::StdoutCapture capture;
        auto engine = test_support::start_windowed_engine(std::make_shared<test_support::HarnessScene>(), config);
        // Asked for a save right after each change, not after the library's 5 s.
        ImGui::GetIO().IniSavingRate = 0.001f;
        engine->run_frame();
        engine->handle(ToggleEditorEvent{});
        engine->run_frame();
        ASSERT_TRUE(engine->editor_mode());
        // A split dragged to a new place, as the workspace takes a drag on a tile's edge.
        editor_splits().left = 0.4f;
        ImGui::MarkIniSettingsDirty();
        for (int i = 0; i < 10; ++i) {
            engine->run_frame();
        }
        const std::string during = test_support::read_file(ini);
        engine->shutdown();
        const std::string after = test_support::read_file(ini);
        const std::vector<std::string> lines = test_support::log_messages(capture.finish());

        const size_t told = static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(unloaded); }));
        if (c.saved_over) {
            EXPECT_NE(during.find("[EditorLayout][Splits]\nLeft=0.4000\nViewport=0.6000\n"), std::string::npos)
                << "saved while the editor is open:\n"
                << during;
            EXPECT_NE(after.find("[Window][Control Bar]"), std::string::npos) << "saved at the end:\n" << after;
            EXPECT_EQ(told, 0u);
            EXPECT_TRUE(reported.empty()) << ::testing::PrintToString(reported);
        } else {
            EXPECT_EQ(during, c.file) << "never saved over during the session";
            EXPECT_EQ(after, c.file) << "nor at its end";
            EXPECT_EQ(told, 1u) << ::testing::PrintToString(lines);
            EXPECT_EQ(reported, std::vector<std::string>{unloaded});
        }
        editor_splits() = EditorSplits{};
    }
}

} // namespace
