/*
 * Decides whether real-window tests can run by checking DISPLAY, then, with Xlib, a live server
 * and the absence of a compositing manager. X11VideoDriver forces SDL's video driver hint to x11
 * for its lifetime.
 */
#include "X11Display.h"

#include <cstdlib>

#include <SDL.h>
#include <fmt/format.h>

#if defined(PELLMAR_HAS_X11)
#include <X11/Xlib.h>
#endif

namespace test_support {

std::string x11_unavailable_reason() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        return "no X display (DISPLAY is not set)";
    }
#if defined(PELLMAR_HAS_X11)
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        return fmt::format("no X server answers on {}", name);
    }
    // The selection for screen 0 is named "_NET_WM_CM_S0"; an owner of it marks a running
    // compositing manager.
    const std::string manager = fmt::format("_NET_WM_CM_S{}", DefaultScreen(display));
    const bool compositing = XGetSelectionOwner(display, XInternAtom(display, manager.c_str(), False)) != None;
    // The display is closed before any return, so no connection stays open.
    XCloseDisplay(display);
    if (compositing) {
        return "a compositing manager runs: X reports every window as unobscured";
    }
    return {};
#else
    return "built without Xlib";
#endif
}

// Override priority beats a driver named through the environment.
X11VideoDriver::X11VideoDriver() { SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE); }

// Reset drops this value, so SDL falls back to the environment or its default.
X11VideoDriver::~X11VideoDriver() { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }

} // namespace test_support
