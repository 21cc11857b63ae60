// Frames of a window nobody can see: the simulation, its clock and the recording go on, nothing is drawn.

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "Engine/Engine/WindowVisibility.h"
#include "Engine/Graphics/Backends/OpenGL/RenderContextOpenGL.h"
#include "Support/SceneHarness.h"
#include "Support/X11Display.h"
#include "TestScene.h"

using namespace engine_test;

namespace {

TEST(WindowVisibility, HiddenOrMinimisedUntilShownRestoredOrExposed) {
    struct Case {
        std::vector<uint8_t> events;
        bool visible;
    };
    const std::vector<Case> cases = {
        {{}, true},
        {{SDL_WINDOWEVENT_HIDDEN}, false},
        {{SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}, true},
        {{SDL_WINDOWEVENT_MINIMIZED}, false},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}, true},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MAXIMIZED}, true},
        // Shown again while still minimised: nobody sees it yet.
        {{SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_SHOWN}, false},
        {{SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_EXPOSED}, true},
        // Focus, moves and resizes say nothing about being seen.
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_RESIZED},
         false},
        {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_LEAVE}, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        WindowVisibility v;
        for (const uint8_t e : cases[i].events) {
            window_visibility_event(v, e);
        }
        EXPECT_EQ(window_visible(v), cases[i].visible) << "case " << i;
    }
}

// The platform's covered reports mixed with SDL's window events.
TEST(WindowVisibility, CoveredUntilTheServerSaysSeenOrTheWindowIsExposed) {
    using Step = std::variant<uint8_t, OcclusionChange>;
    struct Case {
        std::vector<Step> steps;
        bool visible;
    };
    const auto window = [](uint8_t window_event) { return Step{std::in_place_type<uint8_t>, window_event}; };
    const OcclusionChange covered = OcclusionChange::Covered;
    const OcclusionChange uncovered = OcclusionChange::Uncovered;
    const std::vector<Case> cases = {
        {{covered}, false},
        {{covered, uncovered}, true},
        {{covered, OcclusionChange::Unchanged}, false},
        {{uncovered}, true},
        // Shown, restored or focused says nothing about what lies over the window; an exposure shows some of it.
        {{covered, window(SDL_WINDOWEVENT_SHOWN), window(SDL_WINDOWEVENT_RESTORED),
          window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         false},
        {{covered, window(SDL_WINDOWEVENT_EXPOSED)}, true},
        // Seen again by the server while still hidden or minimised.
        {{window(SDL_WINDOWEVENT_HIDDEN), covered, uncovered}, false},
        {{window(SDL_WINDOWEVENT_MINIMIZED), covered, window(SDL_WINDOWEVENT_RESTORED)}, false},
        {{window(SDL_WINDOWEVENT_MINIMIZED), covered, window(SDL_WINDOWEVENT_RESTORED), uncovered}, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        WindowVisibility v;
        for (const Step& step : cases[i].steps) {
            if (const uint8_t* window_event = std::get_if<uint8_t>(&step)) {
                window_visibility_event(v, *window_event);
            } else {
                window_visibility_occlusion(v, std::get<OcclusionChange>(step));
            }
        }
        EXPECT_EQ(window_visible(v), cases[i].visible) << "case " << i;
    }
}

void push_window_event(uint8_t window_event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.window.event = window_event;
    SDL_PushEvent(&e);
}

// The real window on the offscreen driver, paced at 60 Hz. Events sent during a frame's tick are polled by the
// next frame: frames 3 and 4 run with the window hidden (SDL_HideWindow), 6 and 7 with it minimised.
TEST(WindowVisibility, FramesNobodySeesTickRecordAndPaceButDrawAndPresentNothing) {
    // The recording restarts the scene, which reads the package: a restart that cannot read it ends the recording.
    test_support::AssetsWorkingDir dir;
    Log log;
    EngineConfig config;
    config.width = 320;
    config.height = 180;
    config.vsync = false;
    config.debug_output = false;
    Engine engine{config};
    auto scene = std::make_shared<TestScene>(&log, std::vector<SystemSpec>{{"render", SystemGroup::Render}});
    std::vector<bool> visible;
    std::vector<uint64_t> presented;
    std::vector<uint64_t> pacer_next;
    scene->script = [&](TestScene& s, uint32_t f) {
        auto* gl = dynamic_cast<RenderContextOpenGL*>(s.engine().render_context().backend());
        ASSERT_NE(gl, nullptr);
        visible.push_back(s.engine().window_visible());
        presented.push_back(gl->frames_presented());
        pacer_next.push_back(gl->frame_pacer().next_ns);
        if (f == 1) {
            s.engine().start_recording();
        } else if (f == 2) {
            SDL_HideWindow(SDL_GL_GetCurrentWindow());
        } else if (f == 4) {
            SDL_ShowWindow(SDL_GL_GetCurrentWindow());
        } else if (f == 5) {
            push_window_event(SDL_WINDOWEVENT_MINIMIZED);
        } else if (f == 7) {
            push_window_event(SDL_WINDOWEVENT_RESTORED);
        } else if (f == 9) {
            s.event_bus().publish(QuitEvent{});
        }
    };
    engine.set_scene(scene);
    engine.run();
    auto* gl = dynamic_cast<RenderContextOpenGL*>(engine.render_context().backend());
    ASSERT_NE(gl, nullptr);

    // Frame 10 carries the quit; every frame ticked, hidden or not.
    ASSERT_EQ(scene->frames, 10u);
    const std::vector<bool> expected_visible = {true, true, false, false, true, false, false, true, true, true};
    EXPECT_EQ(visible, expected_visible);
    // Presented before each tick: nothing while the window could not be seen.
    const std::vector<uint64_t> expected_presented = {0, 1, 2, 2, 2, 3, 3, 3, 4, 5};
    EXPECT_EQ(presented, expected_presented);
    EXPECT_EQ(gl->frames_presented(), 6u);
    EXPECT_EQ(gl->frames_idled(), 4u);
    // An undrawn frame goes through the pacer as a drawn one does: its next frame start moves on.
    EXPECT_GT(pacer_next[3], pacer_next[2]);
    EXPECT_GT(pacer_next[6], pacer_next[5]);
    // The clock went on: consecutive ticks, each running the simulation, time always growing.
    for (size_t i = 0; i < scene->ticks.size(); ++i) {
        EXPECT_EQ(scene->ticks[i].tick, i + 1);
        EXPECT_TRUE(scene->ticks[i].run_simulation_tick);
        if (i > 0) {
            EXPECT_GT(scene->ticks[i].time, scene->ticks[i - 1].time);
        }
    }
    // The render step (Render systems included) ran in every frame, drawn or not.
    EXPECT_EQ(std::count(log.begin(), log.end(), "scene:render"), 10);
    EXPECT_EQ(std::count(log.begin(), log.end(), "render:update"), 10);
    // The recording, started in frame 1, holds one record a frame from frame 2 on, hidden frames included.
    ASSERT_EQ(engine.records().size(), 9u);
    for (size_t i = 0; i < engine.records().size(); ++i) {
        EXPECT_EQ(engine.records()[i].tick.tick, i + 2);
    }
}

// The real window on an X server with no window manager: a second window over the whole screen covers the
// game's, and its going uncovers it. Frames under the cover tick, record and pace like drawn ones, and present
// nothing.
TEST(WindowVisibilityX11, FramesOfAFullyCoveredWindowTickRecordAndPaceButPresentNothing) {
    const std::string unavailable = test_support::x11_unavailable_reason();
    if (!unavailable.empty()) {
        GTEST_SKIP() << unavailable;
    }
    test_support::X11VideoDriver driver;
    // As above: the recording's restart reads the build's package.
    test_support::AssetsWorkingDir dir;
    Log log;
    EngineConfig config;
    config.width = 320;
    config.height = 180;
    config.vsync = false;
    config.debug_output = false;
    Engine engine{config};
    auto scene = std::make_shared<TestScene>(&log, std::vector<SystemSpec>{{"render", SystemGroup::Render}});
    // Frames the cover is left over the window once the engine saw it covered, and frames run after it went.
    constexpr uint32_t kCoveredFrames = 20;
    constexpr uint32_t kFramesAfter = 5;
    // A loaded machine or a slow server gets this many frames to tell each change.
    constexpr uint32_t kGiveUp = 600;
    std::vector<bool> visible;
    std::vector<uint64_t> presented;
    std::vector<uint64_t> idled;
    std::vector<uint64_t> pacer_next;
    SDL_Window* cover = nullptr;
    uint32_t covered_seen_at = 0;
    uint32_t cover_gone_at = 0;
    uint32_t seen_again_at = 0;
    std::string driver_name;
    scene->script = [&](TestScene& s, uint32_t f) {
        auto* gl = dynamic_cast<RenderContextOpenGL*>(s.engine().render_context().backend());
        ASSERT_NE(gl, nullptr);
        const bool now_visible = s.engine().window_visible();
        visible.push_back(now_visible);
        presented.push_back(gl->frames_presented());
        idled.push_back(gl->frames_idled());
        pacer_next.push_back(gl->frame_pacer().next_ns);
        if (f == 1) {
            driver_name = SDL_GetCurrentVideoDriver();
            s.engine().start_recording();
        } else if (f == 3) {
            SDL_Rect screen{};
            SDL_GetDisplayBounds(0, &screen);
            cover = SDL_CreateWindow("cover", screen.x, screen.y, screen.w, screen.h, SDL_WINDOW_BORDERLESS);
        } else if (f > 3 && covered_seen_at == 0 && !now_visible) {
            covered_seen_at = f;
        } else if (covered_seen_at != 0 && cover_gone_at == 0 && f == covered_seen_at + kCoveredFrames) {
            // Its own HIDDEN window event says nothing about the game's window.
            SDL_DestroyWindow(cover);
            cover = nullptr;
            cover_gone_at = f;
        } else if (cover_gone_at != 0 && seen_again_at == 0 && now_visible) {
            seen_again_at = f;
        }
        if ((seen_again_at != 0 && f == seen_again_at + kFramesAfter) || f == kGiveUp) {
            s.event_bus().publish(QuitEvent{});
        }
    };
    engine.set_scene(scene);
    engine.run();
    if (cover != nullptr) {
        SDL_DestroyWindow(cover);
    }
    ASSERT_EQ(driver_name, "x11");
    ASSERT_NE(covered_seen_at, 0u) << "the covered window was never taken as covered";
    ASSERT_NE(seen_again_at, 0u) << "the window was never taken as seen again once uncovered";
    const uint32_t frames = scene->frames;
    ASSERT_EQ(frames, seen_again_at + kFramesAfter + 1);

    for (uint32_t f = 1; f <= frames; ++f) {
        const bool expect_visible = f < covered_seen_at || f >= seen_again_at;
        EXPECT_EQ(visible[f - 1], expect_visible) << "frame " << f;
    }
    // What each frame put on screen shows in the next frame's counts: a covered frame presents nothing and
    // idles through the pacer, whose next frame start moves on.
    for (uint32_t f = 1; f < frames; ++f) {
        const bool drawn = visible[f - 1];
        EXPECT_EQ(presented[f] - presented[f - 1], drawn ? 1u : 0u) << "frame " << f;
        EXPECT_EQ(idled[f] - idled[f - 1], drawn ? 0u : 1u) << "frame " << f;
        if (!drawn) {
            EXPECT_GT(pacer_next[f], pacer_next[f - 1]) << "frame " << f;
        }
    }
    EXPECT_GE(seen_again_at - covered_seen_at, kCoveredFrames);
    // The clock went on: consecutive ticks, each running the simulation, time always growing.
    for (size_t i = 0; i < scene->ticks.size(); ++i) {
        EXPECT_EQ(scene->ticks[i].tick, i + 1);
        EXPECT_TRUE(scene->ticks[i].run_simulation_tick);
        if (i > 0) {
            EXPECT_GT(scene->ticks[i].time, scene->ticks[i - 1].time);
        }
    }
    // The render step ran in every frame, drawn or not.
    EXPECT_EQ(std::count(log.begin(), log.end(), "render:update"), static_cast<std::ptrdiff_t>(frames));
    // One record a frame from frame 2 on, covered frames included.
    ASSERT_EQ(engine.records().size(), frames - 1);
    for (size_t i = 0; i < engine.records().size(); ++i) {
        EXPECT_EQ(engine.records()[i].tick.tick, i + 2);
    }
}

} // namespace
