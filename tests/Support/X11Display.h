#pragma once
// The real window on an X server, for the tests that need one: CI runs them under xvfb-run, and elsewhere
// without a display they skip.

#include <string>

namespace test_support {

// Why the real-window tests cannot run here, empty when they can: no display named, no X server answering,
// built without Xlib, or a compositing manager running (under which X reports every window as unobscured).
std::string x11_unavailable_reason();

// While it lives, SDL opens its windows on the X server, whatever the test runner's SDL_VIDEODRIVER says.
class X11VideoDriver {
public:
    X11VideoDriver();
    ~X11VideoDriver();
    X11VideoDriver(const X11VideoDriver&) = delete;
    X11VideoDriver& operator=(const X11VideoDriver&) = delete;
};

} // namespace test_support
