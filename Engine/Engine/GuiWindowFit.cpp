#include "Engine/Engine/GuiWindowFit.h"

#include <algorithm>

ImRect fit_inside(const ImRect& rect, const ImRect& area) {
    const ImVec2 size(std::min(rect.GetWidth(), area.GetWidth()), std::min(rect.GetHeight(), area.GetHeight()));
    const ImVec2 at(std::clamp(rect.Min.x, area.Min.x, area.Max.x - size.x),
                    std::clamp(rect.Min.y, area.Min.y, area.Max.y - size.y));
    return ImRect(at, ImVec2(at.x + size.x, at.y + size.y));
}

void keep_next_window_inside(const char* name, const ImRect& area) {
    if (!(area.GetWidth() >= 0.0f && area.GetHeight() >= 0.0f)) {
        return;
    }
    ImRect rect;
    bool collapsed = false;
    if (const ImGuiWindow* window = ImGui::FindWindowByName(name)) {
        // A collapsed window shows its title bar only; its full size comes back when it opens.
        collapsed = window->Collapsed;
        const ImVec2 size = collapsed ? window->Size : window->SizeFull;
        rect = ImRect(window->Pos, ImVec2(window->Pos.x + size.x, window->Pos.y + size.y));
    } else if (const ImGuiWindowSettings* settings = ImGui::FindWindowSettings(ImHashStr(name))) {
        // A size of 0 in the file leaves the window sized to its contents: only its corner is known.
        const ImVec2 at(settings->Pos.x, settings->Pos.y);
        const ImVec2 size(std::max<float>(settings->Size.x, 0.0f), std::max<float>(settings->Size.y, 0.0f));
        rect = ImRect(at, ImVec2(at.x + size.x, at.y + size.y));
    } else {
        return;
    }
    const ImRect fitted = fit_inside(rect, area);
    if (fitted.Min.x != rect.Min.x || fitted.Min.y != rect.Min.y) {
        ImGui::SetNextWindowPos(fitted.Min, ImGuiCond_Always);
    }
    if (!collapsed && (fitted.GetWidth() != rect.GetWidth() || fitted.GetHeight() != rect.GetHeight())) {
        ImGui::SetNextWindowSize(fitted.GetSize(), ImGuiCond_Always);
    }
}
