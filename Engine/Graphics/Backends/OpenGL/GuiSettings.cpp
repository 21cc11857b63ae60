#include "Engine/Graphics/Backends/OpenGL/GuiSettings.h"

#include <fstream>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "Engine/Log.h"

void gui_load_settings(const char* path) {
    if (GImGui->SettingsLoaded) {
        return;
    }
    std::string text;
    if (path != nullptr) {
        std::ifstream file(path, std::ios::binary);
        if (file) {
            text.resize(kMaxGuiSettingsBytes + 1);
            file.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<size_t>(file.gcount()));
        }
    }
    if (text.size() > kMaxGuiSettingsBytes) {
        LogGuard guard(LogLevelInfo, LogRender, 1);
        LOGF("GUI settings file {} is larger than {} bytes: not loaded", path, kMaxGuiSettingsBytes);
    } else if (!text.empty()) {
        ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
    }
    GImGui->SettingsLoaded = true;
}
