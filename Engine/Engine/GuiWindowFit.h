#pragma once
// Keeps a free GUI window whole inside the display. The GUI itself only keeps a few pixels of a window in view,
// so a place kept from a larger window, or a display made smaller, leaves a sliver at the edge.

#include <imgui.h>
#include <imgui_internal.h>

// `rect` moved the least, and where it is larger cut to the area's size, so that it lies whole inside `area`.
ImRect fit_inside(const ImRect& rect, const ImRect& area);

// Before the window named `name` begins: when its place and size (from its last frame, or else from the GUI's
// settings file) do not lie whole inside `area`, sets the next place and size to the fitted ones. A window the
// GUI knows nothing of yet takes its first-use place, which the caller sets.
void keep_next_window_inside(const char* name, const ImRect& area);
