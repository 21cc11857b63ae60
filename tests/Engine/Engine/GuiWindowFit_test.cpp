// A free GUI window kept whole inside the display: moved the least, and cut to the display where larger.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "Engine/Engine/GuiWindowFit.h"
#include "Support/HeadlessGui.h"

namespace {

TEST(GuiWindowFit, MovesTheLeastAndCutsToTheArea) {
    struct Case {
        const char* name;
        ImRect rect;
        ImRect fitted;
    };
    const ImRect area(ImVec2(0.0f, 20.0f), ImVec2(1280.0f, 720.0f));
    const Case cases[] = {
        {"inside", ImRect(100, 100, 500, 400), ImRect(100, 100, 500, 400)},
        {"touching the corners", ImRect(0, 20, 1280, 720), ImRect(0, 20, 1280, 720)},
        {"past the right edge", ImRect(1480, 30, 1910, 424), ImRect(850, 30, 1280, 424)},
        {"past the bottom right", ImRect(1200, 700, 1400, 900), ImRect(1080, 520, 1280, 720)},
        {"above and left", ImRect(-50, 0, 150, 100), ImRect(0, 20, 200, 120)},
        {"wider and taller", ImRect(-10, 10, 1990, 1090), ImRect(0, 20, 1280, 720)},
        {"wider only", ImRect(300, 100, 1800, 300), ImRect(0, 100, 1280, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImRect got = fit_inside(c.rect, area);
        EXPECT_FLOAT_EQ(got.Min.x, c.fitted.Min.x);
        EXPECT_FLOAT_EQ(got.Min.y, c.fitted.Min.y);
        EXPECT_FLOAT_EQ(got.Max.x, c.fitted.Max.x);
        EXPECT_FLOAT_EQ(got.Max.y, c.fitted.Max.y);
    }
}

// A window left where a larger display had room, and one larger than the display, come back whole inside it at
// their next frame; the place the GUI's settings hold counts before the window's first frame.
TEST(GuiWindowFit, AWindowComesBackWholeInsideTheDisplay) {
    HeadlessGui gui(ImVec2(1280.0f, 720.0f));
    const char* settings = "[Window][Left far]\nPos=1500,40\nSize=400,300\nCollapsed=0\n\n"
                           "[Window][Too large]\nPos=100,100\nSize=1900,1000\nCollapsed=0\n\n";
    ImGui::LoadIniSettingsFromMemory(settings);
    const ImRect display(ImVec2(0.0f, 0.0f), ImVec2(1280.0f, 720.0f));
    const auto draw = [&] {
        for (const char* name : {"Left far", "Too large"}) {
            keep_next_window_inside(name, display);
            ImGui::Begin(name);
            ImGui::End();
        }
    };
    gui.frame(draw);
    const ImGuiWindow* far = ImGui::FindWindowByName("Left far");
    const ImGuiWindow* large = ImGui::FindWindowByName("Too large");
    ASSERT_NE(far, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_FLOAT_EQ(far->Pos.x, 880.0f) << "at its first frame already";
    EXPECT_FLOAT_EQ(far->Pos.y, 40.0f);
    EXPECT_FLOAT_EQ(far->Size.x, 400.0f);
    EXPECT_FLOAT_EQ(far->Size.y, 300.0f);
    gui.frame(draw);
    EXPECT_FLOAT_EQ(large->Pos.x, 0.0f);
    EXPECT_FLOAT_EQ(large->Pos.y, 0.0f);
    EXPECT_FLOAT_EQ(large->Size.x, 1280.0f);
    EXPECT_FLOAT_EQ(large->Size.y, 720.0f);

    // The display made smaller: the window follows at the next frame.
    ImGui::GetIO().DisplaySize = ImVec2(1024.0f, 600.0f);
    const ImRect smaller(ImVec2(0.0f, 0.0f), ImVec2(1024.0f, 600.0f));
    const auto draw_smaller = [&] {
        keep_next_window_inside("Left far", smaller);
        ImGui::Begin("Left far");
        ImGui::End();
    };
    gui.frame(draw_smaller);
    EXPECT_FLOAT_EQ(far->Pos.x, 624.0f);
    EXPECT_FLOAT_EQ(far->Pos.y, 40.0f);
}

} // namespace
