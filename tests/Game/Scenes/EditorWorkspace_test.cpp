// The editor as a workspace, on the real game scene with its window on the offscreen driver: the tiles follow
// the window's size, the viewport's picture is the game's under a drag, and each pointer event goes to the game
// or to the GUI by where it lands. The pointer is put with SDL_WarpMouseInWindow, which the offscreen driver
// turns into SDL's own pointer state (read by the GUI) and a motion event (read by the engine); a held button is
// a press event pushed every frame, which the GUI's back end reads as held for that frame. The offscreen driver
// gives no window the pointer's focus, without which the GUI's back end ignores the pointer: while these tests
// run, SDL_GetMouseFocus answers the game's window.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "Engine/Engine/EditorLayout.h"
#include "Engine/Engine/Engine.h"
#include "Engine/Engine/Recording.h"
#include "Engine/Graphics/Backends/OpenGL/GuiClear.h"
#include "Engine/Input/InputCode.h"
#include "Game/Scenes/GameScene.h"
#include "Support/GlContext.h"
#include "Support/InputEvents.h"
#include "Support/SceneHarness.h"

using namespace test_support;

namespace {
SDL_Window* g_pointer_window = nullptr;
} // namespace

extern "C" SDL_Window* SDL_GetMouseFocus(void) {
    if (g_pointer_window != nullptr) {
        return g_pointer_window;
    }
    using Real = SDL_Window* (*)();
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_GetMouseFocus"));
    return real != nullptr ? real() : nullptr;
}

namespace {

// Every tile of the editor, by its window's title.
constexpr const char* kTiles[] = {"Viewport", "Control Bar",          "Simulation Ticks", "Recording",
                                  "Scene",    "Particle Designer",    "Entities",         "Selected Entity",
                                  "Pellmar",  "Debug Renderer Colors"};

// The area a draw list's triangles cover, each clipped to its command's rectangle: what the rasteriser fills for it.
double filled_area(const ImDrawList& list) {
    double area = 0.0;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.UserCallback != nullptr) {
            continue;
        }
        for (unsigned int i = 0; i + 2 < cmd.ElemCount; i += 3) {
            ImVec2 p[3];
            for (int k = 0; k < 3; ++k) {
                const ImVec2 v = list.VtxBuffer[static_cast<int>(cmd.VtxOffset) +
                                                list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i) + k]]
                                     .pos;
                p[k] = ImVec2(std::clamp(v.x, cmd.ClipRect.x, cmd.ClipRect.z),
                              std::clamp(v.y, cmd.ClipRect.y, cmd.ClipRect.w));
            }
            area += 0.5 * std::fabs(static_cast<double>((p[1].x - p[0].x) * (p[2].y - p[0].y) -
                                                        (p[2].x - p[0].x) * (p[1].y - p[0].y)));
        }
    }
    return area;
}

class EditorWorkspace : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_shared<GameScene>();
        engine = start_windowed_engine(scene);
        window = SDL_GL_GetCurrentWindow();
        ASSERT_NE(window, nullptr);
        g_pointer_window = window;
        frames(3);
        engine->handle(ToggleEditorEvent{});
        frames(4);
        ASSERT_TRUE(engine->editor_mode());
    }
    void TearDown() override {
        if (engine) {
            engine->shutdown();
        }
        g_pointer_window = nullptr;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->run_frame();
        }
    }
    void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    // The pointer to a window point: SDL's state at once, and a motion event for the next poll.
    void pointer_to(ImVec2 at) { SDL_WarpMouseInWindow(window, static_cast<int>(at.x), static_cast<int>(at.y)); }
    void press(ImVec2 at, bool down) {
        push(mouse_button_event(SDL_BUTTON_LEFT, down, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)));
    }
    void resize(int width, int height) {
        SDL_SetWindowSize(window, width, height);
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        event.window.data1 = width;
        event.window.data2 = height;
        push(event);
        frames(3);
    }

    static ImRect rect_of(const char* title) {
        const ImGuiWindow* w = ImGui::FindWindowByName(title);
        return w != nullptr ? w->Rect() : ImRect();
    }
    ImVec2 picture_center() const {
        const ViewportRect& v = engine->game_viewport();
        return ImVec2(static_cast<float>(v.x + v.width / 2), static_cast<float>(v.y + v.height / 2));
    }
    float left_button() const { return engine->input().slot(input_code_mouse(MouseLeft)).value; }
    // The recorded mouse button events, downs and ups.
    std::vector<uint32_t> recorded_buttons() const {
        std::vector<uint32_t> types;
        for (const TickRecord& record : engine->records()) {
            for (const RecordedEvent& raw : record.events) {
                SDL_Event event;
                std::memcpy(&event, raw.data(), sizeof event);
                if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
                    types.push_back(event.type);
                }
            }
        }
        return types;
    }

    // The tiles as the GUI drew them: inside the work area, none over another, together all of it; the picture
    // at least `share` of the window.
    void expect_tiled(float width, float height, float share) {
        const ImGuiViewport* main = ImGui::GetMainViewport();
        ASSERT_FLOAT_EQ(main->Size.x, width);
        ASSERT_FLOAT_EQ(main->Size.y, height);
        const ImRect work(main->WorkPos,
                          ImVec2(main->WorkPos.x + main->WorkSize.x, main->WorkPos.y + main->WorkSize.y));
        float covered = 0.0f;
        for (size_t a = 0; a < std::size(kTiles); ++a) {
            const ImGuiWindow* w = ImGui::FindWindowByName(kTiles[a]);
            ASSERT_NE(w, nullptr) << kTiles[a];
            ASSERT_TRUE(w->Active) << kTiles[a] << " is drawn";
            const ImRect r = w->Rect();
            EXPECT_TRUE(work.Contains(r))
                << kTiles[a] << " " << r.Min.x << "," << r.Min.y << " " << r.Max.x << "," << r.Max.y;
            covered += r.GetArea();
            for (size_t b = a + 1; b < std::size(kTiles); ++b) {
                ImRect q = rect_of(kTiles[b]);
                q.ClipWithFull(r);
                EXPECT_FALSE(q.GetWidth() > 0.0f && q.GetHeight() > 0.0f)
                    << kTiles[a] << " and " << kTiles[b] << " overlap";
            }
        }
        EXPECT_FLOAT_EQ(covered, work.GetArea()) << "the tiles cover the work area";
        const ViewportRect& v = engine->game_viewport();
        const float picture = static_cast<float>(v.width) * static_cast<float>(v.height);
        EXPECT_GE(picture / (width * height), share) << v.width << " x " << v.height;
    }

    AssetsWorkingDir dir;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<GameScene> scene;
    SDL_Window* window = nullptr;
};

TEST_F(EditorWorkspace, TheTilingFollowsTheWindowSize) {
    expect_tiled(1280.0f, 720.0f, 0.40f);
    const ViewportRect small = engine->game_viewport();
    resize(1920, 1080);
    expect_tiled(1920.0f, 1080.0f, 0.50f);
    EXPECT_GT(engine->game_viewport().width, small.width) << "the picture takes what the window adds";
    EXPECT_EQ(engine->input().viewport(), engine->game_viewport()) << "the pointer maps onto the new picture";
    resize(1280, 720);
    expect_tiled(1280.0f, 720.0f, 0.40f);
    EXPECT_EQ(engine->game_viewport(), small) << "and back";
}

// The tiles' background is the window's own colour, cleared once, not a rectangle each tile blends over the window
// (which the software rasteriser pays for with a large part of the frame): what a tile's draw list fills is its
// widgets, and an empty place of a tile shows the style's window background as blending it over the black window
// would.
TEST_F(EditorWorkspace, TheTilesBackgroundIsOneClearOfTheWindow) {
    double filled = 0.0;
    double tiles = 0.0;
    for (const char* title : kTiles) {
        const ImGuiWindow* w = ImGui::FindWindowByName(title);
        ASSERT_NE(w, nullptr) << title;
        if (std::string(title) == "Viewport") {
            continue;
        }
        filled += filled_area(*w->DrawList);
        tiles += static_cast<double>(w->Rect().GetArea());
    }
    EXPECT_LT(filled, 0.6 * tiles) << "a tile that fills its background covers all of itself";

    // The middle of "Selected Entity", below its one line of text, in GL's bottom-up rows.
    const ImRect selected = rect_of("Selected Entity");
    const ImVec4 bg = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    const ImGuiViewport* main = ImGui::GetMainViewport();
    uint8_t pixel[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(static_cast<GLint>(selected.GetCenter().x), static_cast<GLint>(main->Size.y - selected.GetCenter().y),
                 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    const float expected[3] = {bg.x * bg.w * 255.0f, bg.y * bg.w * 255.0f, bg.z * bg.w * 255.0f};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(static_cast<float>(pixel[c]), expected[c], 1.0f) << "channel " << c;
    }
    EXPECT_GT(expected[0], 1.0f) << "the style's background differs from the black window";
    // The GUI's drawing begins with that clear, so the back end clears the window no other time.
    EXPECT_TRUE(gui_draw_data_starts_with_clear(ImGui::GetDrawData()));
}

// The panel shows the picture drawn the frame before, so the GUI's pass does not wait for this frame's picture to
// be rasterised: the two pictures take turns, one drawn while the other is shown.
TEST_F(EditorWorkspace, ThePanelShowsLastFramesPictureWhileTheNextIsDrawn) {
    const auto shown = [] {
        const ImGuiWindow* viewport = ImGui::FindWindowByName("Viewport");
        const ImTextureID font = ImGui::GetIO().Fonts->TexID;
        ImTextureID picture = nullptr;
        for (const ImDrawCmd& cmd : viewport->DrawList->CmdBuffer) {
            if (cmd.UserCallback == nullptr && cmd.ElemCount > 0 && cmd.TextureId != font) {
                picture = cmd.TextureId;
            }
        }
        return picture;
    };
    std::vector<ImTextureID> pictures;
    for (int i = 0; i < 4; ++i) {
        frames(1);
        pictures.push_back(shown());
        ASSERT_NE(pictures.back(), nullptr) << "frame " << i;
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0], pictures[2]);
    EXPECT_EQ(pictures[1], pictures[3]);
}

// The picture the "Viewport" panel shows, read back from the texture its image draws: the scene's own picture,
// drawn the frame before. Packed 0xRRGGBB, top row first.
std::vector<uint32_t> shown_picture(int32_t& width, int32_t& height) {
    const ImGuiWindow* viewport = ImGui::FindWindowByName("Viewport");
    const ImTextureID font = ImGui::GetIO().Fonts->TexID;
    GLuint texture = 0;
    if (viewport != nullptr) {
        for (const ImDrawCmd& cmd : viewport->DrawList->CmdBuffer) {
            if (cmd.UserCallback == nullptr && cmd.ElemCount > 0 && cmd.TextureId != font) {
                texture = static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.TextureId));
            }
        }
    }
    width = 0;
    height = 0;
    if (texture == 0) {
        return {};
    }
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_WIDTH, &width);
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3u);
    // Rows of three bytes a pixel, packed tight; the context's default packing is put back after.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(texture, 0, GL_RGB, GL_UNSIGNED_BYTE, static_cast<GLsizei>(rgb.size()), rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p =
                &rgb[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3u];
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
        }
    }
    return out;
}

// The scene at its start, as the panel shows it: the ship at the origin inside the "hello" ring, the camera on the
// ship, the game's panel at the left. The panel shows the picture drawn the frame before, so the frames before
// this one have put the scene into it; a picture the scene was not drawn into holds a clear colour or two.
// The rock and the ship's orange core are the only warm colours (more red than blue): space is blue and violet
// smoke, and blue-white stars.
TEST_F(EditorWorkspace, ThePanelShowsTheScenesPicture) {
    frames(2);
    int32_t width = 0;
    int32_t height = 0;
    const std::vector<uint32_t> picture = shown_picture(width, height);
    ASSERT_FALSE(picture.empty()) << "the panel shows a picture";
    ASSERT_EQ(width, engine->game_viewport().width);
    ASSERT_EQ(height, engine->game_viewport().height);
    const auto at = [&](int32_t x, int32_t y) {
        return picture[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    };
    const auto warm = [](uint32_t c) { return ((c >> 16) & 0xFFu) > (c & 0xFFu); };

    std::vector<uint32_t> colours = picture;
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    // The ship, the rock, the game's panel, smoke and stars each bring colours of their own.
    EXPECT_GE(colours.size(), 16u) << "distinct colours";

    const int32_t mx = width / 2;
    const int32_t my = height / 2;
    int32_t core = 0;
    for (int32_t y = my - 12; y <= my + 12; ++y) {
        for (int32_t x = mx - 12; x <= mx + 12; ++x) {
            core += warm(at(x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(core, 0) << "the ship's core in the middle";

    // Along the middle row, right of the middle: the core, space inside the ring, the ring, space to the edge.
    int32_t runs = 0;
    int32_t right = 0; // the ring's outer edge, from the middle
    for (int32_t d = 0; mx + d < width; ++d) {
        if (warm(at(mx + d, my))) {
            runs += d == 0 || !warm(at(mx + d - 1, my)) ? 1 : 0;
            right = d;
        }
    }
    EXPECT_GE(runs, 2) << "the core and the ring apart";
    EXPECT_LT(mx + right, width - 1) << "space beyond the ring";
    // The ring lies about the ship: its outer edge on the left as far from the middle, give or take its ragged rim.
    int32_t left = 0;
    for (int32_t d = 1; d <= right + 16 && mx - d >= 0; ++d) {
        left = warm(at(mx - d, my)) ? d : left;
    }
    EXPECT_NEAR(left, right, 4) << "the ring about the middle";
}

// A drag on the boundary between the left column and the viewport resizes both; the split is a fraction of the
// window, kept through a resize and written to the GUI's settings.
TEST_F(EditorWorkspace, ADragOnATileBoundaryMovesTheSplit) {
    const ImRect ticks = rect_of("Simulation Ticks");
    const ImRect viewport = rect_of("Viewport");
    ASSERT_FLOAT_EQ(ticks.Max.x, viewport.Min.x);
    const ImVec2 grab(ticks.Max.x - 1.0f, ticks.GetCenter().y);
    pointer_to(grab);
    frames(2);
    press(grab, true);
    frames(1);
    for (int i = 1; i <= 5; ++i) {
        pointer_to(ImVec2(grab.x + 10.0f * static_cast<float>(i), grab.y));
        press(ImVec2(grab.x + 10.0f * static_cast<float>(i), grab.y), true);
        frames(1);
    }
    press(ImVec2(grab.x + 50.0f, grab.y), false);
    frames(3);
    EXPECT_NEAR(rect_of("Simulation Ticks").Max.x, ticks.Max.x + 50.0f, 1.0f);
    EXPECT_NEAR(rect_of("Control Bar").Max.x, ticks.Max.x + 50.0f, 1.0f) << "the whole column follows";
    EXPECT_NEAR(rect_of("Viewport").Min.x, viewport.Min.x + 50.0f, 1.0f);
    EXPECT_FLOAT_EQ(rect_of("Viewport").Max.x, viewport.Max.x);
    expect_tiled(1280.0f, 720.0f, 0.0f);
    const float fraction = (ticks.Max.x + 50.0f) / 1280.0f;
    EXPECT_NEAR(editor_splits().left, fraction, 1.0f / 1280.0f);
    const std::string settings = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(settings.find("[EditorLayout][Splits]\nLeft=0."), std::string::npos) << settings;
    resize(1920, 1080);
    EXPECT_NEAR(rect_of("Viewport").Min.x, fraction * 1920.0f, 1.0f);
}

TEST_F(EditorWorkspace, ADragInsideThePictureIsTheGamesAndLeavesTheViewportInPlace) {
    const ImRect before = rect_of("Viewport");
    const ImVec2 from = picture_center();
    pointer_to(from);
    frames(2);
    press(from, true);
    frames(1);
    EXPECT_EQ(left_button(), 1.0f) << "the press reached the game";
    const float x0 = engine->input().slot(input_code_mouse(MousePositionX)).value;
    for (int i = 1; i <= 8; ++i) {
        const ImVec2 at(from.x + 12.0f * static_cast<float>(i), from.y + 6.0f * static_cast<float>(i));
        pointer_to(at);
        press(at, true);
        frames(1);
        EXPECT_EQ(left_button(), 1.0f) << "held through the drag, step " << i;
    }
    const float x1 = engine->input().slot(input_code_mouse(MousePositionX)).value;
    EXPECT_NEAR(x1 - x0, 96.0f / static_cast<float>(engine->game_viewport().width), 0.01f)
        << "the game followed the pointer";
    press(ImVec2(from.x + 96.0f, from.y + 48.0f), false);
    frames(2);
    EXPECT_EQ(left_button(), 0.0f);
    const ImRect after = rect_of("Viewport");
    EXPECT_FLOAT_EQ(after.Min.x, before.Min.x);
    EXPECT_FLOAT_EQ(after.Min.y, before.Min.y);
    EXPECT_FLOAT_EQ(after.Max.x, before.Max.x);
    EXPECT_FLOAT_EQ(after.Max.y, before.Max.y);
}

TEST_F(EditorWorkspace, APressArrivingWithThePointerOverFinishIsTheGuis) {
    engine->start_recording();
    const ImVec2 over_picture = picture_center();
    pointer_to(over_picture);
    frames(3);
    ASSERT_EQ(engine->recording_state(), Engine::kRecordingActive);
    // "Cancel" and "Finish" share the panel's first row: find "Finish" by hovering along it.
    ImGuiWindow* recording = ImGui::FindWindowByName("Recording");
    ASSERT_NE(recording, nullptr);
    ImVec2 finish;
    bool found = false;
    for (float x = recording->Rect().Min.x + 4.0f; x < recording->Rect().Max.x && !found; x += 4.0f) {
        finish = ImVec2(x, recording->Rect().Min.y + ImGui::GetFrameHeight() + 12.0f);
        pointer_to(finish);
        frames(1);
        found = GImGui->HoveredId == recording->GetID("Finish");
    }
    ASSERT_TRUE(found) << "the Finish button";
    pointer_to(over_picture);
    frames(3);
    const size_t records_before = engine->records().size();
    ASSERT_GT(records_before, 0u);
    ASSERT_EQ(engine->recording_state(), Engine::kRecordingActive);

    // One frame: the pointer goes onto "Finish" and presses it.
    pointer_to(finish);
    press(finish, true);
    frames(1);
    EXPECT_EQ(left_button(), 0.0f) << "the press reached the game";
    press(finish, false);
    frames(2);
    EXPECT_EQ(engine->recording_state(), Engine::kRecordingIdle) << "the GUI took the press: Finish was clicked";
    EXPECT_TRUE(recorded_buttons().empty()) << "the press went into the recording";
}

TEST_F(EditorWorkspace, TheFirstClickIntoThePictureIsRecordedAsPressAndRelease) {
    const ImVec2 on_panel = rect_of("Control Bar").GetCenter();
    pointer_to(on_panel);
    frames(3);
    engine->start_recording();
    frames(2);
    ASSERT_EQ(engine->recording_state(), Engine::kRecordingActive);
    // In one frame the pointer arrives over the picture and presses; the release comes a few frames later.
    const ImVec2 at = picture_center();
    pointer_to(at);
    press(at, true);
    frames(1);
    EXPECT_EQ(left_button(), 1.0f);
    frames(2);
    press(at, false);
    frames(2);
    EXPECT_EQ(left_button(), 0.0f);
    EXPECT_EQ(recorded_buttons(), (std::vector<uint32_t>{SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}));
    engine->cancel_recording();
}

} // namespace
