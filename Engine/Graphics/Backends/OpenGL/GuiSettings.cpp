#include "Engine/Graphics/Backends/OpenGL/GuiSettings.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Engine/Log.h"
#include "Engine/Platform/FileReplace.h"
#include "Engine/Platform/RegularFile.h"

namespace {

// Up to one byte past the limit, so that an oversized file shows; `reason` is set when it cannot be read.
std::string read_settings(const char* path, std::string& reason) {
    std::string text;
    OpenedFile file = open_regular_file(path);
    if (file.fd < 0) {
        reason = file.reason;
        return text;
    }
    text.resize(kMaxGuiSettingsBytes + 1);
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = read(file.fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            reason = std::strerror(errno);
            break;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(file.fd);
    text.resize(reason.empty() ? got : 0);
    return text;
}

} // namespace

std::string gui_load_settings(const char* path) {
    if (GImGui->SettingsLoaded) {
        return {};
    }
    std::string text;
    std::string reason;
    if (path != nullptr) {
        text = read_settings(path, reason);
    }
    std::string unread;
    // A first start has no settings yet: nothing to tell, and the first save makes the file.
    if (!reason.empty() && reason != "No file") {
        unread = fmt::format("Cannot read {}: {}; the GUI settings are not loaded and the file will not be saved over",
                             path, reason);
    } else if (text.size() > kMaxGuiSettingsBytes) {
        unread =
            fmt::format("GUI settings file {} is larger than {} bytes: not loaded, and the file will not be saved over",
                        path, kMaxGuiSettingsBytes);
    } else if (!text.empty()) {
        ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
    }
    if (!unread.empty()) {
        LogGuard guard(LogLevelInfo, LogRender, 1);
        LOGF("{}", unread);
    }
    GImGui->SettingsLoaded = true;
    return unread;
}

void GuiSettingsSaver::load(const char* path, const std::function<void(std::string_view)>& report) {
    if (GImGui->SettingsLoaded) {
        return;
    }
    const std::string unread = gui_load_settings(path);
    m_keep_file = !unread.empty();
    if (m_keep_file && report) {
        report(unread);
    }
}

void GuiSettingsSaver::save_when_asked(const char* path) {
    if (ImGui::GetIO().WantSaveIniSettings) {
        save(path);
    }
}

void GuiSettingsSaver::save(const char* path) {
    // Settings never loaded are the defaults: writing them would replace what the user has with nothing of theirs.
    if (path == nullptr || !GImGui->SettingsLoaded || m_keep_file) {
        // Answered all the same, so that the library does not keep asking.
        ImGui::GetIO().WantSaveIniSettings = false;
        return;
    }
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    // The request is answered, saved or not: the library asks again only after the next change.
    ImGui::GetIO().WantSaveIniSettings = false;
    const ReplaceResult saved = replace_file(path, std::string_view(text, size));
    if (!saved.failed) {
        m_failure_logged = false;
        return;
    }
    if (!m_failure_logged) {
        m_failure_logged = true;
        LogGuard guard(LogLevelError, LogRender, 1);
        LOGF("Cannot write {}: {}; the previous GUI settings are kept", saved.failed_file.string(), saved.message);
    }
}
