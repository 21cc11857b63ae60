#pragma once
// The "Recording" panel used as the editor uses it: each frame draws the panel in a GUI frame, then runs the
// engine's frame, which acts on what was pressed.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "Engine/Engine/Engine.h"

namespace engine_test {

// One GUI frame with the panel, then one engine frame.
inline void recording_panel_frame(Engine& engine) {
    ImGui::NewFrame();
    engine.draw_recording_panel();
    ImGui::Render();
    engine.run_frame();
}

// Presses a button of the panel: activated in one frame, pressed in the next.
inline void press_recording_button(Engine& engine, const char* label) {
    ImGuiWindow* window = ImGui::FindWindowByName("Recording");
    ASSERT_NE(window, nullptr);
    ImGui::ActivateItem(window->GetID(label));
    recording_panel_frame(engine);
    recording_panel_frame(engine);
}

} // namespace engine_test
