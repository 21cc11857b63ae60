#pragma once
// The GUI pass starting with a clear of the window: a workspace whose tiles cover the window fills its
// background once that way, in place of every tile blending its own background over it, which on a software
// rasteriser costs several milliseconds a frame.

#include <imgui.h>

// Adds to the current window's draw list a clear of the whole window's colour to `color` (straight alpha, as
// the GUI's style colours are), done where the list is drawn. Meant for the window drawn first.
void gui_clear_window(ImVec4 color);

// Whether the GUI's drawing of `data` begins with such a clear, before anything else is drawn.
bool gui_draw_data_starts_with_clear(const ImDrawData* data);

// What `color` blended over a cleared black, transparent window leaves there, as the GUI's back end blends.
ImVec4 gui_color_over_clear(ImVec4 color);
