#pragma once
// The "Recording" panel used as the editor uses it: each frame draws the panel in a GUI frame, then runs the
// engine's frame, which acts on what was pressed. And the recordings it plays, and a scene that lists the ticks.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "Engine/Engine/Engine.h"
#include "Engine/Engine/Recording.h"
#include "Engine/Engine/Scene.h"

namespace engine_test {

// Remembers the tick numbers it ran and how often it started; its other hooks do nothing. Recorded ticks are
// told from live ones by their numbers (see ticking_records).
class TickListScene : public SceneBase {
public:
    std::vector<uint32_t> ticks;
    int starts = 0;

    void on_start() override { ++starts; }
    void on_stop() override {}
    void on_tick(const SimulationTick& tick) override { ticks.push_back(tick.tick); }
    void on_start_rendering() override {}
    void on_stop_rendering() override {}
    void on_render(const SimulationTick&) override {}
    void on_editor_ui(const SimulationTick&) override {}
};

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

// `count` records of ticking frames of 1/60 s in a `view`, numbered from `first_tick` so that a scene tells
// recorded ticks from live ones.
inline std::vector<TickRecord> ticking_records(uint32_t count, uint32_t first_tick, ViewportRect view) {
    std::vector<TickRecord> records(count);
    for (uint32_t i = 0; i < count; ++i) {
        records[i].tick.tick = first_tick + i;
        records[i].tick.delta_time = 1.0f / 60.0f;
        records[i].tick.fixed_delta_time = 1.0f / 60.0f;
        records[i].tick.run_simulation_tick = 1;
        records[i].viewport = view;
    }
    return records;
}

// `records` as recording.bin in the working directory.
inline void write_recording_file(const std::vector<TickRecord>& records) {
    std::ofstream out(kRecordingFile, std::ios::binary | std::ios::trunc);
    write_recording(records, out);
}

} // namespace engine_test
