// A window fully covered by others, as the X server reports it through SDL's raw platform events.

#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "Engine/Platform/WindowOcclusion.h"
#include "Support/GlContext.h"
#include "Support/X11Display.h"

#if defined(PELLMAR_HAS_X11)
#include <SDL_syswm.h>
#endif

namespace {

using test_support::x11_unavailable_reason;
using test_support::X11VideoDriver;

std::string change_name(OcclusionChange change) {
    switch (change) {
    case OcclusionChange::Covered:
        return "covered";
    case OcclusionChange::Uncovered:
        return "uncovered";
    case OcclusionChange::Unchanged:
        break;
    }
    return "unchanged";
}

#if defined(PELLMAR_HAS_X11) && defined(SDL_VIDEO_DRIVER_X11)

constexpr uint64_t kWatched = 0x2a00007;

TEST(WindowOcclusion, OnlyTheWatchedWindowsVisibilityNotifyTells) {
    struct Case {
        const char* name;
        SDL_SYSWM_TYPE subsystem;
        int x_type;
        uint64_t x_window;
        int state;
        OcclusionChange expected;
    };
    const std::vector<Case> cases = {
        {"fully obscured", SDL_SYSWM_X11, VisibilityNotify, kWatched, VisibilityFullyObscured,
         OcclusionChange::Covered},
        {"partially obscured", SDL_SYSWM_X11, VisibilityNotify, kWatched, VisibilityPartiallyObscured,
         OcclusionChange::Uncovered},
        {"unobscured", SDL_SYSWM_X11, VisibilityNotify, kWatched, VisibilityUnobscured, OcclusionChange::Uncovered},
        {"another window covered", SDL_SYSWM_X11, VisibilityNotify, kWatched + 1, VisibilityFullyObscured,
         OcclusionChange::Unchanged},
        // The same bytes read as another event kind.
        {"an expose", SDL_SYSWM_X11, Expose, kWatched, VisibilityFullyObscured, OcclusionChange::Unchanged},
        {"another platform's message", SDL_SYSWM_WAYLAND, VisibilityNotify, kWatched, VisibilityFullyObscured,
         OcclusionChange::Unchanged},
    };
    WindowOcclusion watching;
    watching.x_window = kWatched;
    const WindowOcclusion nothing_watched;
    for (const Case& c : cases) {
        SDL_SysWMmsg message{};
        SDL_VERSION(&message.version);
        message.subsystem = c.subsystem;
        message.msg.x11.event.xvisibility.type = c.x_type;
        message.msg.x11.event.xvisibility.window = c.x_window;
        message.msg.x11.event.xvisibility.state = c.state;
        SDL_Event event{};
        event.type = SDL_SYSWMEVENT;
        event.syswm.msg = &message;
        EXPECT_EQ(change_name(window_occlusion_event(watching, event)), change_name(c.expected)) << c.name;
        EXPECT_EQ(change_name(window_occlusion_event(nothing_watched, event)), "unchanged") << c.name;
        // Not a raw platform event at all.
        event.type = SDL_WINDOWEVENT;
        EXPECT_EQ(change_name(window_occlusion_event(watching, event)), "unchanged") << c.name;
    }
}

#endif

// The offscreen driver has no other windows: nothing is watched and no raw events are let through.
TEST(WindowOcclusion, NothingIsWatchedOffscreen) {
    SDL_Window* window = test_support::gl_context().window();
    ASSERT_NE(window, nullptr);
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    WindowOcclusion occlusion;
    occlusion.x_window = 7;
    EXPECT_FALSE(window_occlusion_watch(occlusion, window));
    EXPECT_EQ(occlusion.x_window, 0u);
    EXPECT_EQ(SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY), SDL_IGNORE);
    EXPECT_FALSE(window_occlusion_watch(occlusion, nullptr));
}

#if defined(PELLMAR_HAS_X11) && defined(SDL_VIDEO_DRIVER_X11)

// Polls until the platform says something about the watched window; none when it says nothing for seconds.
OcclusionChange next_change(const WindowOcclusion& occlusion) {
    const uint64_t give_up = SDL_GetTicks64() + 5000;
    while (SDL_GetTicks64() < give_up) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            const OcclusionChange change = window_occlusion_event(occlusion, event);
            if (change != OcclusionChange::Unchanged) {
                return change;
            }
        }
        SDL_Delay(5);
    }
    return OcclusionChange::Unchanged;
}

long event_mask(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return -1;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
    return attributes.your_event_mask;
}

// Two SDL windows on a real X server without a window manager, placed where they are asked to be.
TEST(WindowOcclusionX11, ACoveringWindowFlipsTheStateAndItsGoingFlipsItBack) {
    const std::string unavailable = x11_unavailable_reason();
    if (!unavailable.empty()) {
        GTEST_SKIP() << unavailable;
    }
    X11VideoDriver driver;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0) << SDL_GetError();
    SDL_Window* seen = SDL_CreateWindow("seen", 100, 100, 320, 180, 0);
    ASSERT_NE(seen, nullptr) << SDL_GetError();
    const long sdl_mask = event_mask(seen);
    ASSERT_GT(sdl_mask, 0);

    WindowOcclusion occlusion;
    ASSERT_TRUE(window_occlusion_watch(occlusion, seen));
    EXPECT_NE(occlusion.x_window, 0u);
    // SDL's own events stay selected.
    EXPECT_EQ(event_mask(seen), sdl_mask | VisibilityChangeMask);
    EXPECT_EQ(SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY), SDL_ENABLE);

    // Over the lower right corner of the watched window only.
    SDL_Window* cover = SDL_CreateWindow("cover", 300, 200, 320, 180, 0);
    ASSERT_NE(cover, nullptr) << SDL_GetError();
    EXPECT_EQ(change_name(next_change(occlusion)), "uncovered") << "partly covered";

    SDL_SetWindowPosition(cover, screen.x, screen.y);
    SDL_SetWindowSize(cover, screen.w, screen.h);
    EXPECT_EQ(change_name(next_change(occlusion)), "covered") << "the whole screen covered";

    SDL_HideWindow(cover);
    EXPECT_EQ(change_name(next_change(occlusion)), "uncovered") << "the cover gone";

    // Covered, then hidden and shown again once the cover is gone: the server tells its state when it maps
    // the window again.
    SDL_ShowWindow(cover);
    EXPECT_EQ(change_name(next_change(occlusion)), "covered") << "covered again";
    SDL_HideWindow(seen);
    SDL_HideWindow(cover);
    SDL_ShowWindow(seen);
    EXPECT_EQ(change_name(next_change(occlusion)), "uncovered") << "shown with nothing over it";

    window_occlusion_stop(occlusion);
    EXPECT_EQ(occlusion.x_window, 0u);
    EXPECT_EQ(SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY), SDL_IGNORE);
    SDL_DestroyWindow(cover);
    SDL_DestroyWindow(seen);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

#endif

} // namespace
