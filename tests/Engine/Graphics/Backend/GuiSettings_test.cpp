// The GUI settings file read by the back end and handed to the library from memory.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "Engine/Graphics/Backends/OpenGL/GuiSettings.h"
#include "Support/HeadlessGui.h"
#include "Support/Launcher.h"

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

} // namespace
