#pragma once
// Whether anybody can see the window, followed from the platform's window events. A frame of a window that
// cannot be seen is not drawn: the simulation and its clock go on as before, only the picture is skipped.
// SDL 2.26 reports minimised and hidden windows; a window fully covered by others is reported by the
// platform layer (Engine/Platform/WindowOcclusion.h) where the platform tells it.

#include <cstdint>

#include "Engine/Platform/WindowOcclusion.h"

struct WindowVisibility {
    bool hidden = false;
    bool minimized = false;
    // Set by the platform's report of the window fully covered; cleared by its report of the window seen
    // again, or by an exposure.
    bool covered = false;
};

inline bool window_visible(const WindowVisibility& v) { return !v.hidden && !v.minimized && !v.covered; }

// One SDL window event (the `event` byte of SDL_WindowEvent); events that say nothing about visibility
// change nothing.
void window_visibility_event(WindowVisibility& v, uint8_t window_event);
// The platform's report that the window is fully covered, or seen again.
void window_visibility_occlusion(WindowVisibility& v, OcclusionChange change);
