#include "Engine/Platform/WindowOcclusion.h"

#include <SDL.h>

// The X declarations stay in this file: Xlib's macros (None, Bool, Status) would clash elsewhere.
#if defined(PELLMAR_HAS_X11)
#include <SDL_syswm.h>
#endif

#if defined(PELLMAR_HAS_X11) && defined(SDL_VIDEO_DRIVER_X11)

bool window_occlusion_watch(WindowOcclusion& occlusion, SDL_Window* window) {
    occlusion = WindowOcclusion{};
    if (window == nullptr) {
        return false;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr) {
        return false;
    }
    Display* display = info.info.x11.display;
    const Window x_window = info.info.x11.window;
    // Event masks are per client, and SDL's connection is this client: keep every event SDL asked for.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, x_window, &attributes) == 0) {
        return false;
    }
    XSelectInput(display, x_window, attributes.your_event_mask | VisibilityChangeMask);
    XFlush(display);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    occlusion.x_window = x_window;
    return true;
}

void window_occlusion_stop(WindowOcclusion& occlusion) {
    if (occlusion.x_window != 0) {
        SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    }
    occlusion = WindowOcclusion{};
}

OcclusionChange window_occlusion_event(const WindowOcclusion& occlusion, const SDL_Event& event) {
    if (occlusion.x_window == 0 || event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return OcclusionChange::Unchanged;
    }
    const XEvent& x_event = event.syswm.msg->msg.x11.event;
    if (x_event.type != VisibilityNotify || x_event.xvisibility.window != occlusion.x_window) {
        return OcclusionChange::Unchanged;
    }
    // A partly covered window still shows something.
    return x_event.xvisibility.state == VisibilityFullyObscured ? OcclusionChange::Covered : OcclusionChange::Uncovered;
}

#else

// Built without X: no driver reports covered windows.
bool window_occlusion_watch(WindowOcclusion& occlusion, SDL_Window*) {
    occlusion = WindowOcclusion{};
    return false;
}

void window_occlusion_stop(WindowOcclusion& occlusion) { occlusion = WindowOcclusion{}; }

OcclusionChange window_occlusion_event(const WindowOcclusion&, const SDL_Event&) { return OcclusionChange::Unchanged; }

#endif
