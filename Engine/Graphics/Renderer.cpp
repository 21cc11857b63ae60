/*
 * Collects the frame's draw items into per-layer batches and turns them into one ordered command
 * list. init must run first: it creates every batch's GPU objects and the shader handles that
 * recording reads. The add_ calls fill the batches, culling world items against the world camera,
 * and upload_batches sends them to the GPU. record_frame then reads the batches back into fixed
 * steps. advance_time drives the particle clock shared by both particle steps, and render runs a
 * warm-up list once after each init.
 */
#include "Engine/Graphics/Renderer.h"

#include "Engine/Graphics/Color.h"
#include "Engine/Graphics/DebugLines.h"
#include "Engine/Graphics/Shaders.h"

namespace {

// The view-projection matrix is always the first uniform, which matches the first declaration in
// every built-in shader, since values are matched to declarations by position. The source factor
// is fixed at source alpha, so blend_dst alone chooses between alpha blending (OneMinusSrcAlpha)
// and additive (One).
RenderStep make_step(const char* name, bool depth_test, bool blend, uint32_t blend_dst, Handle shader,
                     const glm::mat4& view_projection) {
    RenderStep step;
    step.name = name;
    step.depth_test = depth_test;
    step.blend = blend;
    step.blend_src = BlendSrcSrcAlpha;
    step.blend_dst = blend_dst;
    step.shader = shader;
    step.add_uniform(UniformValue::of_matrix(view_projection));
    return step;
}

} // namespace

// The world's particles fill their ring in a fight, and do it from the first minute on; the interface's seldom
// fill much of theirs.
Renderer::Renderer() { m_world_particles.populate(); }

// Clearing m_warmed_up makes the first render after every init, not only the first ever, replay
// the warm-up list.
void Renderer::init(RenderContextBase& context) {
    m_warmed_up = false;
    m_debug_lines.create(context);
    m_lines.create(context);
    m_world_particles.create(context);
    m_world_sprites.create(context, kRendererChunkSize, kRendererLayerSize);
    m_world_static_sprites.create(context);
    m_ui_sprites.create(context, kRendererChunkSize, kRendererLayerSize);
    m_ui_static_sprites.create(context);
    m_ui_particles.create(context);
    m_background.create(context);

    m_line_shader = context.create_shader(line_shader_description());
    m_thick_line_shader = context.create_shader(thick_line_shader_description());
    m_particle_shader = context.create_shader(particle_shader_description());
    m_sprite_shader = context.create_shader(sprite_shader_description());
    m_static_sprite_shader = context.create_shader(static_sprite_shader_description());

    m_ui_camera.position = glm::vec3(0.0f);
    m_ui_camera.set_ortho(1.0f, 16.0f / 9.0f, 1.0f);
}

void Renderer::set_sprite_textures(Handle sprite_atlas, Handle chunk_color, Handle chunk_flags) {
    m_sprite_atlas = sprite_atlas;
    m_chunk_color = chunk_color;
    m_chunk_flags = chunk_flags;
}

// The clock moves before retiring, so a particle whose life ended within this delta is dropped in
// this call.
void Renderer::advance_time(float delta) {
    m_time += delta;
    m_world_particles.retire(m_time);
    m_ui_particles.retire(m_time);
    update_branching_line_effects(m_effects, delta);
}

bool Renderer::sprite_visible(const Camera& camera, const Transform& transform) const {
    return AxisAlignedArea::intersects(transform.bounds(), camera.visible_area);
}

// Cuts the sprite's local -1..1 square into chunks_x by chunks_y cells, row-major; scale is half a
// cell, and the centre is corner plus scale. Example: 4 by 2 chunks, index 5 gives column 1, row
// 1, corner (-0.5, 0), scale (0.25, 0.5), centre (-0.25, 0.5).
Transform Renderer::chunk_transform(const Transform& sprite, uint32_t chunks_x, uint32_t chunks_y, int32_t index) {
    uint32_t i = static_cast<uint32_t>(index);
    float nx = static_cast<float>(chunks_x);
    float ny = static_cast<float>(chunks_y);
    glm::vec2 corner(static_cast<float>(i % chunks_x) * 2.0f / nx - 1.0f,
                     static_cast<float>(i / chunks_x) * 2.0f / ny - 1.0f);
    Transform local;
    local.scale = glm::vec2(1.0f / nx, 1.0f / ny);
    local.position = corner + local.scale;
    return Transform::combine(sprite, local);
}

void Renderer::add_chunk(SpriteBatch& batch, const Camera& camera, const Transform& sprite, uint32_t chunks_x,
                         uint32_t chunks_y, const SpriteChunkDraw& chunk) {
    // Negative indices are rejected before the cast, and the product is formed in 64 bits so it
    // cannot wrap. With either count zero the product is 0 and every index fails, so
    // chunk_transform never divides by zero.
    if (chunk.index < 0 || static_cast<uint64_t>(chunk.index) >= uint64_t{chunks_x} * chunks_y) {
        return;
    }
    Transform world = chunk_transform(sprite, chunks_x, chunks_y, chunk.index);
    if (!AxisAlignedArea::intersects(world.bounds(), camera.visible_area)) {
        return;
    }
    debug_box(debug_lines_tick(), world, DebugName::Sprite);
    batch.push(world, chunk.uvw);
}

void Renderer::add_debug_lines(DebugLines& lines) {
    for (const DebugColoredLine& line : lines.build_vertices()) {
        // Red goes in the lowest byte and alpha in the highest; for example, red 255, green 128,
        // blue 0 and alpha 255 pack to 0xFF0080FF.
        m_debug_lines.push(line.a, line.b,
                           static_cast<uint32_t>(line.red) | (static_cast<uint32_t>(line.green) << 8) |
                               (static_cast<uint32_t>(line.blue) << 16) | (static_cast<uint32_t>(line.alpha) << 24));
    }
}

void Renderer::add_sprite(const Transform& transform, const SpriteDraw& sprite) {
    add_sprite(transform, sprite.chunks_x, sprite.chunks_y, sprite.chunks, [](const SpriteChunkDraw& c) { return c; });
}

void Renderer::add_ui_sprite(const Transform& transform, const SpriteDraw& sprite) {
    add_ui_sprite(transform, sprite.chunks_x, sprite.chunks_y, sprite.chunks,
                  [](const SpriteChunkDraw& c) { return c; });
}

void Renderer::add_static_sprite(const Transform& transform, const UvRect& uv) {
    // Only world static sprites are culled, and they get a white tint so the atlas colour shows as
    // is. UI static sprites and the background are pushed unconditionally.
    if (AxisAlignedArea::intersects(transform.bounds(), m_world_camera.visible_area)) {
        m_world_static_sprites.push(transform, uv, glm::vec4(1.0f));
    }
}

void Renderer::add_ui_static_sprite(const Transform& transform, const UvRect& uv, uint32_t rgba8) {
    m_ui_static_sprites.push(transform, uv, unpack_rgba8(rgba8));
}

void Renderer::add_background_sprite(const Transform& transform, const UvRect& uv, uint32_t rgba8) {
    m_background.push(transform, uv, unpack_rgba8(rgba8));
}

void Renderer::upload_batches(RenderContextBase& context) {
    // The branching lines go with this frame's lines: their trails grow between uploads.
    for (const BranchingLineEffect& effect : m_effects) {
        for (const BranchNode& node : effect.nodes) {
            m_lines.add_line(node.trail);
        }
    }
    m_lines.upload(context);
    m_world_particles.upload(context);
    m_world_sprites.upload(context);
    m_world_static_sprites.upload(context);
    m_ui_sprites.upload(context);
    m_ui_static_sprites.upload(context);
    m_ui_particles.upload(context);
    m_background.upload(context);
}

RenderCommandList Renderer::record_frame() const {
    const glm::mat4& world = m_world_camera.view_projection;
    const glm::mat4& ui = m_ui_camera.view_projection;
    RenderCommandList list;

    // 1. Target and a full clear.
    list.bind_framebuffer(m_target);
    list.clear({ClearTargetColor, ClearTargetDepth});

    // 2. Background, without depth, so it stays behind everything.
    RenderStep background =
        make_step("Background", false, true, BlendDstOneMinusSrcAlpha, m_static_sprite_shader, world);
    // The background uses the world camera but no depth test, and a depth clear follows it, so
    // later world steps never test against it.
    background.add_uniform(UniformValue::of_texture(m_sprite_atlas));
    m_background.append_draw(background);
    list.add_step(background);

    // 3.
    list.clear({ClearTargetDepth});

    // 4.
    RenderStep statics =
        make_step("Draw static sprites", true, true, BlendDstOneMinusSrcAlpha, m_static_sprite_shader, world);
    statics.add_uniform(UniformValue::of_texture(m_sprite_atlas));
    m_world_static_sprites.append_draw(statics);
    list.add_step(statics);

    // 5.
    RenderStep sprites = make_step("Draw sprites", true, true, BlendDstOneMinusSrcAlpha, m_sprite_shader, world);
    // Colour before flags, matching the sprite shader's uniform_texture_color and then
    // uniform_texture_mask declarations.
    sprites.add_uniform(UniformValue::of_texture(m_chunk_color));
    sprites.add_uniform(UniformValue::of_texture(m_chunk_flags));
    m_world_sprites.append_draw(sprites);
    list.add_step(sprites);

    // 6. Additive world particles: one draw, or two when the ring wraps.
    RenderStep particles = particle_step(world);
    m_world_particles.append_draw(particles);
    list.add_step(particles);

    // 7.
    RenderStep lines = line_step(world);
    m_lines.append_draw(lines);
    list.add_step(lines);

    // 8. UI items are never hidden by world depth.
    list.clear({ClearTargetDepth});

    // 9.
    RenderStep ui_statics =
        make_step("Draw ui static sprites", true, true, BlendDstOneMinusSrcAlpha, m_static_sprite_shader, ui);
    ui_statics.add_uniform(UniformValue::of_texture(m_sprite_atlas));
    m_ui_static_sprites.append_draw(ui_statics);
    list.add_step(ui_statics);

    // 10.
    RenderStep ui_sprites = make_step("Draw ui sprites", true, true, BlendDstOneMinusSrcAlpha, m_sprite_shader, ui);
    ui_sprites.add_uniform(UniformValue::of_texture(m_chunk_color));
    ui_sprites.add_uniform(UniformValue::of_texture(m_chunk_flags));
    m_ui_sprites.append_draw(ui_sprites);
    list.add_step(ui_sprites);

    // 11. Additive UI particles.
    RenderStep ui_particles = particle_step(ui);
    m_ui_particles.append_draw(ui_particles);
    list.add_step(ui_particles);

    // 12. Debug lines over everything, unblended.
    RenderStep debug = make_step("Draw debug line", false, false, BlendDstOneMinusSrcAlpha, m_line_shader, world);
    // Debug lines use the world camera, so their points are in world units even though they draw
    // after the UI.
    m_debug_lines.append_draw(debug);
    list.add_step(debug);
    return list;
}

// Both particle steps share no depth test and additive blending. uniform_time follows the matrix,
// as the particle shader declares it, and the shader measures each particle's age from it.
RenderStep Renderer::particle_step(const glm::mat4& view_projection) const {
    RenderStep step = make_step("Draw particles", false, true, BlendDstOne, m_particle_shader, view_projection);
    step.add_uniform(UniformValue::of_float(m_time));
    return step;
}

RenderStep Renderer::line_step(const glm::mat4& view_projection) const {
    return make_step("Draw line", true, true, BlendDstOneMinusSrcAlpha, m_thick_line_shader, view_projection);
}

// Builds its steps with the same particle_step and line_step as record_frame, so each warm-up draw
// uses the same shader and state as the real one. It records no clear.
RenderCommandList Renderer::record_warm_up() const {
    RenderCommandList list;
    list.bind_framebuffer(m_target);
    RenderStep particles = particle_step(m_world_camera.view_projection);
    m_world_particles.append_warm_up_draw(particles);
    list.add_step(particles);
    RenderStep lines = line_step(m_world_camera.view_projection);
    m_lines.append_warm_up_draw(lines);
    list.add_step(lines);
    RenderStep ui_particles = particle_step(m_ui_camera.view_projection);
    m_ui_particles.append_warm_up_draw(ui_particles);
    list.add_step(ui_particles);
    return list;
}

void Renderer::render(RenderContextBase& context) {
    if (!m_warmed_up) {
        context.execute(record_warm_up());
        m_warmed_up = true;
    }
    context.execute(record_frame());
}
