/*
 * Wraps a RenderContextOpenGL held by reference: resource calls, polling and command execution go
 * on to it, and buffer sub-writes, texture writes and executed lists are noted first. shutdown,
 * the three frame calls and set_display_mode are empty here, so they never reach the wrapped
 * context.
 */
#pragma once
// A render context that forwards everything to the real back end and keeps a record of the partial buffer writes,
// the count of texture writes and the command lists it executed.

#include <cstdint>
#include <vector>

#include "Engine/Graphics/Backends/OpenGL/RenderContextOpenGL.h"

namespace test_support {

class RecordingContext final : public RenderContextBase {
public:
    // Only a reference is kept: the wrapped context must outlive this one.
    explicit RecordingContext(RenderContextOpenGL& gl) : gl(gl) {}
    // One set_buffer_sub_data call, as offset and byte size; the buffer handle and bytes are not
    // kept. The defaulted == lets a test compare the whole vector against expected writes.
    struct Write {
        uint64_t offset;
        uint64_t size;
        bool operator==(const Write&) const = default;
    };
    RenderContextOpenGL& gl;
    std::vector<Write> writes;
    int texture_writes = 0;
    // Each list passed to execute, appended in call order before the back end runs it.
    std::vector<RenderCommandList> executed;

    Result init(const WindowConfig& c) override { return gl.init(c); }
    // These five do nothing and do not forward, so the wrapped context's window, frames and
    // display mode are untouched through this object.
    void shutdown() override {}
    bool poll_event(SDL_Event& e) override { return gl.poll_event(e); }
    void begin_frame() override {}
    void end_frame() override {}
    void idle_frame() override {}
    void set_display_mode(uint32_t) override {}
    Handle create_buffer(uint32_t t, uint32_t u, uint64_t s, const void* d) override {
        return gl.create_buffer(t, u, s, d);
    }
    void set_buffer_data(Handle b, uint64_t s, const void* d) override { gl.set_buffer_data(b, s, d); }
    void set_buffer_sub_data(Handle b, uint64_t o, uint64_t s, const void* d) override {
        // Recorded before forwarding, so the record matches the call order even when several
        // buffers are written.
        writes.push_back({o, s});
        gl.set_buffer_sub_data(b, o, s, d);
    }
    Handle create_mesh(const MeshLayout& l, const Handle* b) override { return gl.create_mesh(l, b); }
    Handle create_shader(const ShaderDefinition& d) override { return gl.create_shader(d); }
    Handle create_texture(const TextureLayout& l) override { return gl.create_texture(l); }
    void destroy_texture(Handle t) override { gl.destroy_texture(t); }
    void write_texture(Handle t, const TextureWrite& r, const void* p) override {
        // Counts calls only; neither the texture nor the region is kept.
        ++texture_writes;
        gl.write_texture(t, r, p);
    }
    Handle create_framebuffer(uint32_t w, uint32_t h) override { return gl.create_framebuffer(w, h); }
    void resize_framebuffer(Handle f, uint32_t w, uint32_t h) override { gl.resize_framebuffer(f, w, h); }
    uint32_t framebuffer_color_texture(Handle f) override { return gl.framebuffer_color_texture(f); }
    void execute(const RenderCommandList& commands) override {
        executed.push_back(commands);
        gl.execute(commands);
    }
};

} // namespace test_support
