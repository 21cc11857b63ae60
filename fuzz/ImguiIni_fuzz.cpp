// The GUI settings file ("imgui.ini") over arbitrary bytes, read as the back end reads it before the first frame:
// the library's own sections and the editor's splits. Whatever the file holds, the splits are unset or fractions,
// the editor's tiles they give are finite and inside the work area, a frame runs on what was loaded, and the
// settings text saved from it reads back to the same text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include "Engine/Engine/EditorLayout.h"
#include "Engine/Graphics/Backends/OpenGL/GuiSettings.h"
#include "FuzzCheck.h"

namespace {

// One font atlas for every context: building it is most of a context's cost.
ImFontAtlas& shared_fonts() {
    static ImFontAtlas* atlas = [] {
        auto* fonts = new ImFontAtlas();
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        return fonts;
    }();
    return *atlas;
}

// The file the input is written to, made once per run.
const std::string& settings_path() {
    static const std::string path = [] {
        char name[] = "/tmp/pellmar-fuzz-imgui-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) {
            std::abort();
        }
        close(fd);
        std::atexit([] { std::remove(settings_path().c_str()); });
        return std::string(name);
    }();
    return path;
}

void write_settings_file(const uint8_t* data, size_t size) {
    const int fd = open(settings_path().c_str(), O_WRONLY | O_TRUNC);
    fuzz_check(fd >= 0, "the input file can be written");
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        fuzz_check(n > 0, "the input file can be written");
        written += static_cast<size_t>(n);
    }
    close(fd);
}

// A context as the back end makes it: no file of the library's own, the editor's splits registered.
ImGuiContext* start_context() {
    ImGuiContext* context = ImGui::CreateContext(&shared_fonts());
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = 1.0f / 60.0f;
    install_editor_layout_settings();
    return context;
}

bool split_holds(float split) { return split < 0.0f || (std::isfinite(split) && split >= 0.0f && split <= 1.0f); }

void check_splits(const EditorSplits& s) {
    bool holds = split_holds(s.left) && split_holds(s.right) && split_holds(s.viewport) && split_holds(s.scene);
    for (float row : s.left_rows) {
        holds = holds && split_holds(row);
    }
    for (float row : s.right_rows) {
        holds = holds && split_holds(row);
    }
    fuzz_check(holds, "every loaded split is unset or a fraction");
}

// The tiles of a few work areas, the window's and smaller ones down to a sliver.
void check_tiles(const EditorSplits& s) {
    const PanelRect areas[] = {{0.0f, 19.0f, 1280.0f, 701.0f},
                               {0.0f, 19.0f, 1920.0f, 1061.0f},
                               {0.0f, 19.0f, 200.0f, 150.0f},
                               {0.0f, 0.0f, 3.0f, 2.0f}};
    constexpr float kRoom = 0.01f;
    for (const PanelRect& a : areas) {
        for (uint32_t p = 0; p < kEditorPanelCount; ++p) {
            const PanelRect r = editor_panel_rect(static_cast<EditorPanel>(p), s, a.x, a.y, a.width, a.height);
            fuzz_check(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height),
                       "every tile is finite");
            fuzz_check(r.width >= 0.0f && r.height >= 0.0f, "no tile has a negative size");
            fuzz_check(r.x >= a.x - kRoom && r.y >= a.y - kRoom && r.x + r.width <= a.x + a.width + kRoom &&
                           r.y + r.height <= a.y + a.height + kRoom,
                       "every tile lies in the work area");
        }
    }
}

// Saved with four decimals: read back, each split is where it was to that rounding, and an unset one stays unset.
void check_same_split(float loaded, float reread) {
    fuzz_check(loaded < 0.0f ? reread < 0.0f : std::fabs(loaded - reread) <= 0.00005f + 1e-6f,
               "the saved splits read back to the same splits");
}

void check_same_splits(const EditorSplits& loaded, const EditorSplits& reread) {
    check_same_split(loaded.left, reread.left);
    check_same_split(loaded.right, reread.right);
    check_same_split(loaded.viewport, reread.viewport);
    check_same_split(loaded.scene, reread.scene);
    for (size_t i = 0; i < loaded.left_rows.size(); ++i) {
        check_same_split(loaded.left_rows[i], reread.left_rows[i]);
    }
    for (size_t i = 0; i < loaded.right_rows.size(); ++i) {
        check_same_split(loaded.right_rows[i], reread.right_rows[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_settings_file(data, size);

    ImGuiContext* context = start_context();
    gui_load_settings(settings_path().c_str());
    fuzz_check(GImGui->SettingsLoaded, "the settings count as loaded whatever the file holds");
    const EditorSplits loaded = editor_splits();
    check_splits(loaded);
    check_tiles(loaded);
    const std::string saved = ImGui::SaveIniSettingsToMemory();
    // A frame on what was loaded, as the game's first frame runs.
    ImGui::NewFrame();
    ImGui::Begin("Probe");
    ImGui::End();
    ImGui::Render();
    ImGui::DestroyContext(context);

    // What the game saves reads back to the same settings.
    context = start_context();
    ImGui::LoadIniSettingsFromMemory(saved.data(), saved.size());
    const std::string again = ImGui::SaveIniSettingsToMemory();
    fuzz_check(again == saved, "the saved settings text reads back to the same text", again);
    check_same_splits(loaded, editor_splits());
    ImGui::DestroyContext(context);
    editor_splits() = EditorSplits{};
    return 0;
}
