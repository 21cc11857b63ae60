/*
 * Implements an OpenGL 4.5 core rendering back end on an SDL window. init creates the window, the
 * GL context and the GUI context, and shutdown tears them down in reverse order. Buffers, meshes,
 * shaders, textures and framebuffers are created into handle-addressed stores and deleted all
 * together at shutdown. A frame runs begin_frame, then execute for each command list, then
 * end_frame, which renders the GUI, swaps, waits on the previous frame's fence and paces. The
 * framebuffer binding tracked here, the buffers known to hold only their clear values, and clears
 * of the window deferred until its first draw are shared by execute and the frame methods, and
 * together they decide which glClear calls are issued.
 */
#include "Engine/Graphics/Backends/OpenGL/RenderContextOpenGL.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include "Engine/Graphics/Backends/OpenGL/GlError.h"
#include "Engine/Graphics/Backends/OpenGL/GuiBackend.h"
#include "Engine/Graphics/Backends/OpenGL/GuiClear.h"
#include "Engine/Graphics/Backends/OpenGL/GuiSettings.h"
#include "Engine/Log.h"

#ifndef PELLMAR_SOURCE_ROOT
// Without a build-provided root, the default font path is relative to the working directory.
#define PELLMAR_SOURCE_ROOT "."
#endif

namespace {

// Enumeration tables; an out-of-range value raises the standard out-of-range error through at().
constexpr std::array<GLenum, 3> kBufferTypes{GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_DRAW_INDIRECT_BUFFER};
constexpr std::array<GLenum, 2> kBufferUsages{GL_STATIC_DRAW, GL_DYNAMIC_DRAW};
constexpr std::array<GLenum, 4> kTopologies{GL_POINTS, GL_LINES, GL_TRIANGLES, GL_TRIANGLE_STRIP};
constexpr std::array<GLenum, 1> kAttributeTypes{GL_FLOAT};
constexpr std::array<GLenum, 2> kTextureTypes{GL_TEXTURE_2D, GL_TEXTURE_2D_ARRAY};
constexpr std::array<GLenum, 2> kTextureFormats{GL_RGBA8, GL_R16UI};
constexpr std::array<GLenum, 2> kUploadFormats{GL_RGBA, GL_RED_INTEGER};
constexpr std::array<GLenum, 2> kPixelTypes{GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT};
constexpr std::array<GLenum, 2> kStageKinds{GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
constexpr std::array<GLenum, 2> kBlendSrcs{GL_SRC_ALPHA, GL_ZERO};
constexpr std::array<GLenum, 2> kBlendDsts{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
constexpr std::array<GLbitfield, 2> kClearTargets{GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT};
// Display mode 0 is windowed (no flags), 1 is desktop fullscreen and 2 is exclusive fullscreen;
// set_display_mode checks the bound itself instead of calling at().
constexpr std::array<Uint32, 3> kDisplayModes{0, SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN};

// Only severity is used; source, type, id, length and the user pointer are ignored. Notifications
// are dropped and every other message is printed.
void GLAPIENTRY debug_message(GLenum, GLenum, GLuint, GLenum severity, GLsizei, const GLchar* message, const void*) {
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) {
        return;
    }
    std::printf("OpenGL Message: %s\n", message);
}

// glGetString can return null, for example when it fails; an empty string stands in so the log
// formatter never receives a null pointer.
const char* gl_string(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// Uses the steady clock, so pacing and the timing counters do not jump when the wall clock is
// changed.
uint64_t now_ns() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

// Drivers without a display have nothing to wait for: their swaps return at once whatever the swap interval.
bool driver_has_display() {
    // A null driver name counts as having a display; only the two named headless drivers count as
    // having none.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0);
}

// Render targets are at least one pixel in each direction, so a collapsed panel never makes an empty target.
uint32_t at_least_one(uint32_t v) { return v == 0 ? 1 : v; }

} // namespace

// The path is joined at compile time by literal concatenation; set_font_path can replace it, but
// only a call made before init has any effect.
RenderContextOpenGL::RenderContextOpenGL() : m_font_path(PELLMAR_SOURCE_ROOT "/SourceAssets/Fonts/arial.ttf") {}

// Each step of shutdown checks and resets its own flag or pointer, so running it here after an
// explicit shutdown does nothing more.
RenderContextOpenGL::~RenderContextOpenGL() { shutdown(); }

Result RenderContextOpenGL::init(const WindowConfig& config) {
    // The flag makes a repeated init skip subsystem startup; shutdown resets it, so an init after
    // shutdown starts the subsystem again.
    if (!m_video_initialised) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return Result::fail("Failed to create SDL window");
        }
        m_video_initialised = true;
    }
    // These attributes must be set before the window and context are created, because SDL reads
    // them at creation.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);

    // Stored so the settings loader in begin_frame can report failures through it.
    m_report_failure = config.report_failure;
    // The copy gives SDL a null-terminated title, whatever type config.title has.
    std::string title(config.title);
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                static_cast<int>(config.width), static_cast<int>(config.height),
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // Early returns leave what was already created in the members, so shutdown or the destructor
    // still releases it.
    if (m_window == nullptr) {
        return Result::fail("Failed to create SDL window");
    }
    m_gl_context = SDL_GL_CreateContext(m_window);
    if (m_gl_context == nullptr) {
        return Result::fail("Failed to create OpenGL context");
    }
    // libepoxy resolves functions on first use; there is no loader call to make.
    {
        LogGuard guard(LogLevelInfo, LogRender, 1);
        LOGF("Loaded OpenGL verion: {} {} {} {}", gl_string(GL_VERSION), gl_string(GL_RENDERER), gl_string(GL_VENDOR),
             gl_string(GL_SHADING_LANGUAGE_VERSION));
    }
    // With debug output on, every driver message except notifications reaches debug_message and is
    // printed.
    if (config.debug_output) {
        glEnable(GL_DEBUG_OUTPUT);
        GL_CALL(glDebugMessageCallback(debug_message, nullptr));
    }
    // A virtual X server refuses vsync (-1); then, or without vsync, end_frame paces frames at the display's
    // refresh rate.
    int interval_result = SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
    // Vsync counts only if it was requested, the interval was accepted, reading it back gives
    // nonzero, and the driver has a display. For example, a refused interval (-1) or the offscreen
    // driver leaves this false, and pace_frame then sleeps to the refresh cadence.
    m_vsync_in_effect = config.vsync && interval_result == 0 && SDL_GL_GetSwapInterval() != 0 && driver_has_display();
    SDL_DisplayMode mode{};
    // A display mode that cannot be read gives 0 Hz, which is passed to frame_period_ns unchanged.
    int refresh_hz = SDL_GetWindowDisplayMode(m_window, &mode) == 0 ? mode.refresh_rate : 0;
    m_pacer = FramePacer{frame_period_ns(refresh_hz), 0};
    {
        LogGuard guard(LogLevelInfo, LogRender, 1);
        if (m_vsync_in_effect) {
            LOGF("Frames wait for vsync");
        } else {
            // Integer division turns the period back into a rate; a period of 16,666,666 ns logs
            // 60 Hz.
            LOGF("Frames paced at {} Hz", 1'000'000'000ull / m_pacer.period_ns);
        }
    }
    // Straight alpha blending and depth testing on match the initial value of m_depth_test.
    GL_CALL(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // Region writes of any width (odd-sized images, 16-bit flags) are tightly packed.
    GL_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // The flag is set at once, so a font failure below still leaves the GUI context for shutdown
    // to destroy.
    m_gui_context = true;
    ImGui::StyleColorsDark();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    // Read and saved by the back end (GuiSettings): the library would cut the file short on a full disk.
    io.IniFilename = nullptr;

    std::error_code ec;
    // The error_code overload keeps a bad path from throwing. A missing font keeps the GUI's
    // built-in font, but a file that exists and fails to load makes init fail.
    if (!m_font_path.empty() && std::filesystem::is_regular_file(m_font_path, ec)) {
        ImFont* font = io.Fonts->AddFontFromFileTTF(m_font_path.c_str(), 18.0f);
        if (font == nullptr) {
            return Result::fail("Failed to load font!");
        }
        io.FontDefault = font;
    }

    gui_backend_init(m_window, m_gl_context);
    // From here on, poll_event forwards events to the GUI back end and shutdown shuts it down.
    m_gui_backends = true;
    return Result::ok();
}

// Deletes the GL object of every live record, then resets all five stores, so every handle issued
// before stops resolving. The GL context must still be current. Each framebuffer record owns its
// colour texture and depth renderbuffer.
void RenderContextOpenGL::release_resources() {
    for (const GlBufferRecord& b : m_buffers.records) {
        glDeleteBuffers(1, &b.vbo);
    }
    for (uint32_t vao : m_meshes.records) {
        glDeleteVertexArrays(1, &vao);
    }
    for (const GlShaderRecord& s : m_shaders.records) {
        glDeleteProgram(s.program);
    }
    for (const GlTextureRecord& t : m_textures.records) {
        glDeleteTextures(1, &t.id);
    }
    for (const GlFramebufferRecord& f : m_framebuffers.records) {
        glDeleteFramebuffers(1, &f.id);
        glDeleteTextures(1, &f.color);
        glDeleteRenderbuffers(1, &f.depth);
    }
    m_buffers.clear();
    m_meshes.clear();
    m_shaders.clear();
    m_textures.clear();
    m_framebuffers.clear();
}

// Runs in reverse order of init. GUI settings are saved while the GUI context still exists, and
// the fence and GL objects are deleted before the context that owns them.
void RenderContextOpenGL::shutdown() {
    if (m_gui_context) {
        m_gui_settings_saver.save(m_gui_settings_path.c_str());
    }
    if (m_gui_backends) {
        gui_backend_shutdown();
        m_gui_backends = false;
    }
    if (m_gui_context) {
        ImGui::DestroyContext();
        m_gui_context = false;
    }
    if (m_gl_context != nullptr) {
        if (m_frame_fence != nullptr) {
            glDeleteSync(static_cast<GLsync>(m_frame_fence));
            m_frame_fence = nullptr;
        }
        release_resources();
        SDL_GL_DeleteContext(m_gl_context);
        m_gl_context = nullptr;
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (m_video_initialised) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_video_initialised = false;
    }
}

// Returns false when the queue is empty; each event is also passed to the GUI back end once init
// has set it up.
bool RenderContextOpenGL::poll_event(SDL_Event& event) {
    if (SDL_PollEvent(&event) == 0) {
        return false;
    }
    if (m_gui_backends) {
        gui_backend_process_event(event);
    }
    return true;
}

// The GUI frame must begin before any GUI calls of the frame. With the window bound, the frame's
// clear is only recorded, to be issued before the first draw into the window or not at all. Before
// the back end has bound any framebuffer, window_bound is false, so the clear is issued
// immediately.
void RenderContextOpenGL::begin_frame() {
    gui_backend_new_frame();
    m_gui_settings_saver.load(m_gui_settings_path.c_str(), m_report_failure);
    ImGui::NewFrame();
    m_gui_settings_saver.save_when_asked(m_gui_settings_path.c_str());
    m_in_frame = true;
    if (window_bound()) {
        m_window_clear_pending = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    } else {
        clear_buffers(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

// Pending bits are taken and zeroed before the clear, so later calls issue nothing until new
// window clears are requested.
void RenderContextOpenGL::issue_window_clear() {
    const uint32_t bits = m_window_clear_pending;
    m_window_clear_pending = 0;
    if (bits != 0) {
        clear_buffers(bits);
    }
}

// Issues only the requested buffers that are not already clean at the current clear values. The
// values are read back from GL so that a change made anywhere invalidates the clean state. For
// example, if colour and depth are clean and depth is requested with an unchanged clear depth,
// nothing is issued. If the clear colour changed, the colour bit leaves the clean set and a colour
// clear is issued.
void RenderContextOpenGL::clear_buffers(uint32_t bits) {
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    double depth = 1.0;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depth);
    uint32_t clean = m_clean_bits;
    if ((clean & GL_COLOR_BUFFER_BIT) != 0 && std::memcmp(color, m_clean_color, sizeof color) != 0) {
        clean &= ~static_cast<uint32_t>(GL_COLOR_BUFFER_BIT);
    }
    if ((clean & GL_DEPTH_BUFFER_BIT) != 0 && depth != m_clean_depth) {
        clean &= ~static_cast<uint32_t>(GL_DEPTH_BUFFER_BIT);
    }
    // With skipping off, every requested bit is issued, but the clean state is still tracked.
    const uint32_t issue = m_skip_clean_clears ? bits & ~clean : bits;
    if (issue != 0) {
        // Nothing draws with the window's stencil, so a depth clear takes it along: the software rasteriser
        // then fills whole depth-stencil words instead of keeping the stencil bits of each pixel, which made
        // the depth clears a quarter of a frame's work.
        const uint32_t gl_bits = (issue & GL_DEPTH_BUFFER_BIT) != 0 ? issue | GL_STENCIL_BUFFER_BIT : issue;
        GL_CALL(glClear(gl_bits));
        m_clears_issued += 1;
    }
    // Whether issued or skipped, every requested buffer now holds the current clear values, and
    // those values are recorded for the next comparison.
    m_clean_bits = clean | bits;
    std::memcpy(m_clean_color, color, sizeof color);
    m_clean_depth = depth;
}

// Renders the GUI, settles or drops the window's owed clears, draws the GUI, swaps, waits for the
// previous frame's fence, then paces. present_ns counts the swap and the fence wait, and
// paced_sleep_ns counts the sleep.
void RenderContextOpenGL::end_frame() {
    ImGui::Render();
    // What the window still owes its clears: not the colour where the GUI clears it first, not the depth, which
    // nothing tests from here to the swap.
    if (gui_draw_data_starts_with_clear(ImGui::GetDrawData())) {
        m_window_clear_pending &= ~static_cast<uint32_t>(GL_COLOR_BUFFER_BIT);
    }
    m_window_clear_pending &= ~static_cast<uint32_t>(GL_DEPTH_BUFFER_BIT);
    // If an offscreen framebuffer is still bound here, the pending bits are not issued, and the
    // next line discards them.
    if (window_bound()) {
        issue_window_clear();
    }
    m_window_clear_pending = 0;
    m_in_frame = false;
    gui_backend_render();
    // The GUI draws behind the back end's back, and the swap leaves the window undefined.
    forget_clean_buffers();
    // The GUI back end may have changed depth testing, so the tracked value returns to the
    // assumed-on state.
    m_depth_test = true;
    const uint64_t swap_start = now_ns();
    SDL_GL_SwapWindow(m_window);
    m_frames_presented += 1;
    // Must follow the swap, so the new fence comes after this frame's commands.
    wait_for_previous_frame();
    m_present_ns += now_ns() - swap_start;
    pace_frame();
}

// Counts a frame that is passed without drawing and, with pacing on, sleeps to the cadence; it
// never swaps.
void RenderContextOpenGL::idle_frame() {
    // No swap waits for the display here, vsync or not: the pacer holds the cadence.
    m_frames_idled += 1;
    if (m_pace_frames) {
        sleep_to_cadence();
    }
}

// At most one frame in flight: when the swap does not block, the driver would otherwise queue frames without
// bound (gigabytes of them, all rendered when the context closes).
void RenderContextOpenGL::wait_for_previous_frame() {
    // Waits at most one second. Whatever glClientWaitSync returns, including a timeout, the old
    // fence is deleted and a new one is placed.
    constexpr GLuint64 kMaxWaitNs = 1'000'000'000ull;
    if (m_frame_fence != nullptr) {
        GLsync previous = static_cast<GLsync>(m_frame_fence);
        glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, kMaxWaitNs);
        glDeleteSync(previous);
    }
    // The first call has no fence to wait on; each later call waits for the fence placed one frame
    // earlier.
    m_frame_fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void RenderContextOpenGL::pace_frame() {
    // A minimised or hidden window swaps at once even with vsync.
    bool hidden = (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    // Sleeps unless vsync is effective and the window is visible, or pacing is off. For example,
    // with vsync on and the window minimised, the pacer still holds the cadence.
    if ((m_vsync_in_effect && !hidden) || !m_pace_frames) {
        return;
    }
    sleep_to_cadence();
}

void RenderContextOpenGL::sleep_to_cadence() {
    // The pacer computes the wait from the current time. The time actually slept is measured,
    // because a sleep can run longer than requested.
    uint64_t wait = frame_pacer_wait(m_pacer, now_ns());
    if (wait > 0) {
        const uint64_t start = now_ns();
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        m_paced_sleep_ns += now_ns() - start;
    }
}

// Out-of-range modes and calls before a window exists are ignored without a report.
void RenderContextOpenGL::set_display_mode(uint32_t mode) {
    if (mode >= kDisplayModes.size() || m_window == nullptr) {
        return;
    }
    SDL_SetWindowFullscreen(m_window, kDisplayModes[mode]);
}

// Type and usage are looked up before any GL object exists, so an invalid value throws without
// creating a buffer. With size 0, no data store is allocated until set_buffer_data is called with
// a nonzero size.
Handle RenderContextOpenGL::create_buffer(uint32_t type, uint32_t usage, uint64_t size, const void* data) {
    GlBufferRecord record;
    record.gl_type = kBufferTypes.at(type);
    record.gl_usage = kBufferUsages.at(usage);
    record.size = size;
    GLuint vbo = 0;
    GL_CALL(glCreateBuffers(1, &vbo));
    record.vbo = vbo;
    GLenum gl_usage = record.gl_usage;
    if (size != 0) {
        GL_CALL(glNamedBufferData(vbo, static_cast<GLsizeiptr>(size), data, gl_usage));
    }
    return m_buffers.add(record);
}

void RenderContextOpenGL::set_buffer_data(Handle buffer, uint64_t size, const void* data) {
    GlBufferRecord& record = m_buffers.get(buffer);
    // Nothing is done only when both the old and new sizes are zero. A nonzero buffer given size 0
    // is reallocated empty, with a null source.
    if (record.size == 0 && size == 0) {
        return;
    }
    // glNamedBufferData replaces the whole store with the buffer's original usage; any earlier
    // contents are lost.
    record.size = size;
    GLuint vbo = record.vbo;
    GLenum gl_usage = record.gl_usage;
    GL_CALL(glNamedBufferData(vbo, static_cast<GLsizeiptr>(size), size == 0 ? nullptr : data, gl_usage));
}

void RenderContextOpenGL::set_buffer_sub_data(Handle buffer, uint64_t offset, uint64_t size, const void* data) {
    GlBufferRecord& record = m_buffers.get(buffer);
    // Skipped only when both sizes are zero. The range from offset to offset plus size must lie
    // inside the current store, or GL rejects the update.
    if (record.size == 0 && size == 0) {
        return;
    }
    GLuint vbo = record.vbo;
    GL_CALL(glNamedBufferSubData(vbo, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data));
}

// buffers must hold at least as many handles as the layout uses, capped at kMaxBufferLayouts.
// glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at that moment, so each buffer
// is bound just before its attributes. The new vertex array stays bound after return.
Handle RenderContextOpenGL::create_mesh(const MeshLayout& layout, const Handle* buffers) {
    GLuint vao = 0;
    GL_CALL(glGenVertexArrays(1, &vao));
    GL_CALL(glBindVertexArray(vao));
    for (uint64_t i = 0; i < layout.count && i < kMaxBufferLayouts; ++i) {
        const BufferLayout& buffer = layout.buffers[i];
        GLuint vbo = m_buffers.get(buffers[i]).vbo;
        GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, vbo));
        for (uint64_t a = 0; a < buffer.count && a < kMaxAttributes; ++a) {
            const Attribute& attribute = buffer.attributes[a];
            GLenum gl_type = kAttributeTypes.at(attribute.type);
            // The attribute's byte offset into the bound buffer is passed in the pointer argument,
            // as this GL entry point requires.
            const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(attribute.offset));
            GL_CALL(glEnableVertexAttribArray(attribute.index));
            GL_CALL(glVertexAttribPointer(attribute.index, static_cast<GLint>(attribute.count), gl_type, GL_FALSE,
                                          static_cast<GLsizei>(buffer.stride), offset));
            // A divisor of 1 advances the attribute once per instance, and 0 advances it once per
            // vertex.
            GL_CALL(glVertexAttribDivisor(attribute.index, buffer.instanced ? 1 : 0));
        }
    }
    return m_meshes.add(vao);
}

// Compile and link failures only print their logs: the stages are still attached, and the program
// is stored and returns a handle whatever the outcome.
Handle RenderContextOpenGL::create_shader(const ShaderDefinition& definition) {
    GlShaderRecord record;
    GLuint program = GL_CALL_RET(glCreateProgram());
    record.program = program;
    for (uint64_t i = 0; i < definition.stage_count && i < kMaxStages; ++i) {
        const Stage& stage = definition.stages[i];
        GLuint shader = GL_CALL_RET(glCreateShader(kStageKinds.at(stage.kind)));
        const char* source = stage.source.c_str();
        GL_CALL(glShaderSource(shader, 1, &source, nullptr));
        GL_CALL(glCompileShader(shader));
        GLint status = GL_FALSE;
        GL_CALL(glGetShaderiv(shader, GL_COMPILE_STATUS, &status));
        if (status == GL_FALSE) {
            // Logs longer than 1023 characters are cut short; the zero-initialised buffer keeps
            // the text terminated.
            char log[1024] = {};
            GL_CALL(glGetShaderInfoLog(shader, sizeof(log), nullptr, log));
            std::printf("%s\n", log);
        }
        GL_CALL(glAttachShader(program, shader));
    }
    GL_CALL(glLinkProgram(program));
    GLint linked = GL_FALSE;
    GL_CALL(glGetProgramiv(program, GL_LINK_STATUS, &linked));
    if (linked == GL_FALSE) {
        char log[1024] = {};
        GL_CALL(glGetProgramInfoLog(program, sizeof(log), nullptr, log));
        std::printf("%s\n", log);
    }
    // Locations are read after linking. A name that is not found gives -1, which GL uniform calls
    // ignore. The order of declarations matters, because execute matches SetUniform commands to
    // them by position.
    for (uint64_t i = 0; i < definition.uniform_count && i < kMaxUniforms; ++i) {
        const UniformDecl& decl = definition.uniforms[i];
        GLint location = GL_CALL_RET(glGetUniformLocation(program, decl.name.c_str()));
        record.uniforms[i] = GlUniformEntry{decl.name, decl.kind, location};
    }
    // Clamped like the loop above, so uniform_count never exceeds the size of the uniforms array.
    record.uniform_count = definition.uniform_count < kMaxUniforms ? definition.uniform_count : kMaxUniforms;
    return m_shaders.add(std::move(record));
}

// Storage is immutable, with a single mip level. depth is used only by the array type.
Handle RenderContextOpenGL::create_texture(const TextureLayout& layout) {
    GLenum target = kTextureTypes.at(layout.type);
    GLenum internal_format = kTextureFormats.at(layout.format);
    GLuint id = 0;
    GL_CALL(glCreateTextures(target, 1, &id));
    GL_CALL(glTextureParameteri(id, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    GL_CALL(glTextureParameteri(id, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    // Integer formats must not be filtered; nearest keeps every cell exact for colours too.
    GL_CALL(glTextureParameteri(id, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    GL_CALL(glTextureParameteri(id, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    GLsizei width = static_cast<GLsizei>(layout.width);
    GLsizei height = static_cast<GLsizei>(layout.height);
    GLsizei depth = static_cast<GLsizei>(layout.depth);
    if (target == GL_TEXTURE_2D) {
        GL_CALL(glTextureStorage2D(id, 1, internal_format, width, height));
    } else {
        GL_CALL(glTextureStorage3D(id, 1, internal_format, width, height, depth));
    }
    return m_textures.add(GlTextureRecord{layout, id});
}

// remove throws on a stale handle before any GL call. The last record moves into the freed slot,
// and the other handles still resolve through the sparse index.
void RenderContextOpenGL::destroy_texture(Handle texture) {
    GlTextureRecord removed = m_textures.remove(texture);
    GL_CALL(glDeleteTextures(1, &removed.id));
}

// The upload format and pixel type must suit the texture's format, for example RGBA with unsigned
// bytes for RGBA8 and RED_INTEGER with unsigned shorts for R16UI, since GL requires integer upload
// formats for integer textures. z and depth are ignored for 2D textures.
void RenderContextOpenGL::write_texture(Handle texture, const TextureWrite& region, const void* pixels) {
    const GlTextureRecord& record = m_textures.get(texture);
    GLuint name = record.id;
    GLenum format = kUploadFormats.at(region.format);
    GLenum pixel_type = kPixelTypes.at(region.pixel_type);
    GLint x = static_cast<GLint>(region.x);
    GLint y = static_cast<GLint>(region.y);
    GLint z = static_cast<GLint>(region.z);
    GLsizei width = static_cast<GLsizei>(region.width);
    GLsizei height = static_cast<GLsizei>(region.height);
    GLsizei depth = static_cast<GLsizei>(region.depth);
    if (kTextureTypes.at(record.layout.type) == GL_TEXTURE_2D) {
        GL_CALL(glTextureSubImage2D(name, 0, x, y, width, height, format, pixel_type, pixels));
    } else {
        GL_CALL(glTextureSubImage3D(name, 0, x, y, z, width, height, depth, format, pixel_type, pixels));
    }
}

// Attaches to whatever framebuffer is bound, so callers bind it first. Sizes of zero become one;
// for example, 0 by 300 gives a 1 by 300 target. The new texture and renderbuffer are left bound.
void RenderContextOpenGL::make_framebuffer_attachments(GlFramebufferRecord& record, uint32_t width, uint32_t height) {
    GLsizei w = static_cast<GLsizei>(at_least_one(width));
    GLsizei h = static_cast<GLsizei>(at_least_one(height));
    GLuint color = 0;
    GL_CALL(glGenTextures(1, &color));
    GL_CALL(glBindTexture(GL_TEXTURE_2D, color));
    // RGB colour with 8-bit channels and linear filtering, plus a 24-bit depth renderbuffer.
    GL_CALL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    GL_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0));
    GLuint depth = 0;
    GL_CALL(glGenRenderbuffers(1, &depth));
    GL_CALL(glBindRenderbuffer(GL_RENDERBUFFER, depth));
    GL_CALL(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h));
    GL_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth));
    record.color = color;
    record.depth = depth;
}

// The new framebuffer stays bound after return. The tracked binding is updated and the clean state
// forgotten, because the clear target changed. Completeness is not checked.
Handle RenderContextOpenGL::create_framebuffer(uint32_t width, uint32_t height) {
    GlFramebufferRecord record;
    GLuint id = 0;
    GL_CALL(glGenFramebuffers(1, &id));
    GL_CALL(glBindFramebuffer(GL_FRAMEBUFFER, id));
    m_bound_framebuffer = id;
    m_bound_known = true;
    forget_clean_buffers();
    record.id = id;
    make_framebuffer_attachments(record, width, height);
    return m_framebuffers.add(record);
}

// The handle and framebuffer name stay the same, but the colour texture is recreated under a new
// name, so any name read from framebuffer_color_texture must be read again.
void RenderContextOpenGL::resize_framebuffer(Handle framebuffer, uint32_t width, uint32_t height) {
    GlFramebufferRecord& record = m_framebuffers.get(framebuffer);
    GL_CALL(glDeleteTextures(1, &record.color));
    GL_CALL(glDeleteRenderbuffers(1, &record.depth));
    GL_CALL(glBindFramebuffer(GL_FRAMEBUFFER, record.id));
    m_bound_framebuffer = record.id;
    m_bound_known = true;
    forget_clean_buffers();
    make_framebuffer_attachments(record, width, height);
}

uint32_t RenderContextOpenGL::framebuffer_color_texture(Handle framebuffer) {
    return m_framebuffers.get(framebuffer).color;
}

// Commands run in list order. The current shader, the uniform cursor and the texture-unit counter
// belong to this call and reset at each UseShader. The nth SetUniform after UseShader sets the nth
// declared uniform. For example, with a float, a matrix and a texture declared, the texture binds
// to unit 0.
void RenderContextOpenGL::execute(const RenderCommandList& list) {
    Handle current_shader = kInvalidHandle;
    uint64_t next_uniform = 0;
    GLint next_unit = 0;
    for (const RenderCommand& command : list.commands()) {
        switch (command.kind) {
        case RenderCommandDepthTest:
            command.enabled ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            m_depth_test = command.enabled != 0;
            break;
        case RenderCommandBlend:
            command.enabled ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            break;
        case RenderCommandBlendFunc: {
            GLenum source = kBlendSrcs.at(command.blend_func.source);
            GLenum destination = kBlendDsts.at(command.blend_func.destination);
            GL_CALL(glBlendFunc(source, destination));
            break;
        }
        case RenderCommandUseShader: {
            GLuint program = m_shaders.get(command.shader).program;
            GL_CALL(glUseProgram(program));
            current_shader = command.shader;
            next_uniform = 0;
            next_unit = 0;
            break;
        }
        case RenderCommandSetUniform: {
            const GlShaderRecord& shader = m_shaders.get(current_shader);
            if (next_uniform >= kMaxUniforms) {
                throw std::out_of_range("execute: more uniforms than a shader declares");
            }
            // A position past uniform_count but under kMaxUniforms uses a default entry with
            // location -1, which GL ignores.
            const GlUniformEntry& entry = shader.uniforms[next_uniform++];
            GLint location = entry.location;
            const UniformValue& value = command.uniform;
            if (entry.kind == UniformKindFloat) {
                GL_CALL(glUniform1f(location, value.scalar));
            } else if (entry.kind == UniformKindMatrix) {
                GL_CALL(glUniformMatrix4fv(location, 1, GL_FALSE, &value.matrix[0][0]));
            } else if (entry.kind == UniformKindTexture && m_textures.contains(value.texture)) {
                GLuint texture = m_textures.get(value.texture).id;
                GLint unit = next_unit++;
                GL_CALL(glBindTextureUnit(static_cast<GLuint>(unit), texture));
                GL_CALL(glUniform1i(location, unit));
            }
            break;
        }
        case RenderCommandBindFramebuffer: {
            // The invalid handle selects framebuffer 0, the window.
            GLuint id = command.framebuffer == kInvalidHandle ? 0 : m_framebuffers.get(command.framebuffer).id;
            GL_CALL(glBindFramebuffer(GL_FRAMEBUFFER, id));
            // The clean state is forgotten only when the binding actually changes, or when the
            // current binding is not known.
            if (!m_bound_known || id != m_bound_framebuffer) {
                forget_clean_buffers();
            }
            m_bound_framebuffer = id;
            m_bound_known = true;
            break;
        }
        case RenderCommandViewport:
            glViewport(static_cast<GLint>(command.viewport.x), static_cast<GLint>(command.viewport.y),
                       static_cast<GLsizei>(command.viewport.width), static_cast<GLsizei>(command.viewport.height));
            break;
        case RenderCommandClear: {
            GLbitfield bits = 0;
            // At most four targets are read, and the table has two entries, so any other target
            // value throws.
            for (uint64_t i = 0; i < command.clear.count && i < 4; ++i) {
                bits |= kClearTargets.at(command.clear.targets[i]);
            }
            // Inside a frame, clears of the window are deferred until its first draw. Otherwise
            // they go through the clean-buffer check at once.
            if (m_in_frame && window_bound()) {
                m_window_clear_pending |= bits;
            } else {
                clear_buffers(bits);
            }
            break;
        }
        case RenderCommandDraw: {
            const DrawCall& draw = command.draw;
            // The first draw into the window issues the clears it still owes.
            if (window_bound()) {
                issue_window_clear();
            }
            // Only a depth-tested draw writes depth.
            m_clean_bits &= m_depth_test ? 0u : static_cast<uint32_t>(GL_DEPTH_BUFFER_BIT);
            GLuint vao = m_meshes.get(draw.mesh);
            GL_CALL(glBindVertexArray(vao));
            GLenum gl_topology = kTopologies.at(draw.topology);
            // The first case that applies wins: indirect, then instanced with a base instance,
            // then instanced, then plain. Draw commands are read from offset 0 of the indirect
            // buffer, tightly packed. The plain and instanced draws start at vertex 0, and a zero
            // vertex count draws nothing.
            if (draw.indirect_draw_count != 0) {
                const GlBufferRecord& indirect = m_buffers.get(draw.indirect_buffer);
                GL_CALL(glBindBuffer(indirect.gl_type, indirect.vbo));
                GL_CALL(
                    glMultiDrawArraysIndirect(gl_topology, nullptr, static_cast<GLsizei>(draw.indirect_draw_count), 0));
            } else if (draw.instance_count != 0 && draw.instance_base != 0) {
                GL_CALL(glDrawArraysInstancedBaseInstance(gl_topology, 0, static_cast<GLsizei>(draw.vertex_count),
                                                          static_cast<GLsizei>(draw.instance_count),
                                                          static_cast<GLuint>(draw.instance_base)));
            } else if (draw.instance_count != 0) {
                GL_CALL(glDrawArraysInstanced(gl_topology, 0, static_cast<GLsizei>(draw.vertex_count),
                                              static_cast<GLsizei>(draw.instance_count)));
            } else if (draw.vertex_count != 0) {
                GL_CALL(glDrawArrays(gl_topology, 0, static_cast<GLsizei>(draw.vertex_count)));
            }
            break;
        }
        default:
            break;
        }
    }
}
