#include "Engine/Graphics/Backends/OpenGL/GuiClear.h"

#include <cstring>

#include <epoxy/gl.h>

namespace {

void clear_window(const ImDrawList*, const ImDrawCmd* cmd) {
    float color[4];
    std::memcpy(color, cmd->UserCallbackData, sizeof color);
    float previous[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    // Unscissored, so the driver clears the buffer instead of drawing a rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

} // namespace

void gui_clear_window(ImVec4 color) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The callback's data must outlive the frame's drawing: one colour, for the one window cleared a frame.
    static float stored[4];
    stored[0] = color.x;
    stored[1] = color.y;
    stored[2] = color.z;
    stored[3] = color.w;
    list->AddCallback(clear_window, stored);
    // The GUI back end sets its scissor and blending up again for the draws that follow.
    list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

bool gui_draw_data_starts_with_clear(const ImDrawData* data) {
    if (data == nullptr || !data->Valid) {
        return false;
    }
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer) {
            if (cmd.UserCallback != nullptr) {
                return cmd.UserCallback == clear_window;
            }
            if (cmd.ElemCount != 0) {
                return false;
            }
        }
    }
    return false;
}

ImVec4 gui_color_over_clear(ImVec4 color) {
    // Colour: src * src_alpha + 0; alpha: src_alpha * 1 + 0 (the back end's separate alpha factors).
    return ImVec4(color.x * color.w, color.y * color.w, color.z * color.w, color.w);
}
