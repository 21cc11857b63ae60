#pragma once
// Whether the window is fully covered by other windows. SDL 2.26 has no event for it; on its x11 video driver
// the X server reports it (VisibilityNotify) to a client that asks for it on the window, and SDL hands the
// raw X events on as SDL_SYSWMEVENT once those are enabled. On every other driver (offscreen, wayland)
// nothing is watched and the window never counts as covered.
// Under a compositing window manager the server reports every window as unobscured, since each one is drawn
// off screen first: there a covered window goes on drawing.

#include <cstdint>

struct SDL_Window;
union SDL_Event;

struct WindowOcclusion {
    // The X window watched; 0 when nothing is watched.
    uint64_t x_window = 0;
};

enum class OcclusionChange : uint8_t { Unchanged, Covered, Uncovered };

// On the x11 driver: adds the visibility changes to the events SDL selected on the window, and lets the raw X
// events through SDL's queue. Returns false, and watches nothing, on any other driver. The server tells only
// changes, so a window already covered when it starts to be watched counts as seen until its next change.
bool window_occlusion_watch(WindowOcclusion& occlusion, SDL_Window* window);
// Stops letting the raw events through; called before the window goes.
void window_occlusion_stop(WindowOcclusion& occlusion);
// What one polled event says about the watched window: fully covered, at least partly seen again, or nothing
// (another event, another window's, or nothing watched).
OcclusionChange window_occlusion_event(const WindowOcclusion& occlusion, const SDL_Event& event);
