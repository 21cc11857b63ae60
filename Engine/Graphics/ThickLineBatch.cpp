/*
 * Collects capsule-drawn polylines on the CPU, writes them to dynamic GPU buffers, and records
 * them as one indirect multi-draw. create must run first, since it makes the buffers and the
 * meshes that bind them. upload writes the pending instances and commands, clears both lists, and
 * keeps the command count that append_draw needs. A separate static buffer of two zero-width,
 * transparent points backs the warm-up draw.
 */
#include "Engine/Graphics/ThickLineBatch.h"

#include "Engine/Graphics/Shaders.h"

std::vector<glm::vec3> ThickLineBatch::quad_vertices() {
    // Two triangles; x runs out beyond end A (-0.5) and end B (+0.5), so the quad holds both caps.
    return {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 1}, {0.5f, 0.5f, 1}, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}, {-0.5f, 0.5f, 0}};
}

void ThickLineBatch::create(RenderContextBase& context) {
    std::vector<glm::vec3> quad = quad_vertices();
    m_quad_buffer =
        context.create_buffer(BufferTypeVertex, BufferUsageStatic, quad.size() * sizeof(glm::vec3), quad.data());
    // These start empty; each upload rewrites them with that frame's instances and commands.
    m_instance_buffer = context.create_buffer(BufferTypeVertex, BufferUsageDynamic, 0, nullptr);
    m_indirect_buffer = context.create_buffer(BufferTypeIndirect, BufferUsageDynamic, 0, nullptr);
    // Quad stream first, instance stream second, in the same order as the warm-up mesh, because
    // both meshes use one layout.
    Handle buffers[2] = {m_quad_buffer, m_instance_buffer};
    m_mesh = context.create_mesh(thick_line_shader_description().layout, buffers);

    // A segment of width 0: a quad without area, and transparent besides.
    const ThickLineInstance nothing[2] = {{{0.0f, 0.0f}, 0.0f, glm::vec4(0.0f)}, {{1.0f, 0.0f}, 0.0f, glm::vec4(0.0f)}};
    // There are two points because instance i reads points i and i + 1, so even one segment needs
    // both.
    m_warm_up_buffer = context.create_buffer(BufferTypeVertex, BufferUsageStatic, sizeof(nothing), nothing);
    Handle warm_up[2] = {m_quad_buffer, m_warm_up_buffer};
    m_warm_up_mesh = context.create_mesh(thick_line_shader_description().layout, warm_up);
}

void ThickLineBatch::upload(RenderContextBase& context) {
    context.set_buffer_data(m_instance_buffer, m_instances.size() * sizeof(ThickLineInstance), m_instances.data());
    context.set_buffer_data(m_indirect_buffer, m_commands.size() * sizeof(DrawArraysIndirectCommand),
                            m_commands.data());
    // The count is kept before the lists are cleared so that append_draw still knows it. For
    // example, three added lines give 3.
    m_uploaded = m_commands.size();
    m_instances.clear();
    m_commands.clear();
}

void ThickLineBatch::append_warm_up_draw(RenderStep& step) const {
    DrawCall draw;
    draw.mesh = m_warm_up_mesh;
    draw.topology = TopologyTriangles;
    // Six quad vertices and one instance, which spans warm-up points 0 and 1.
    draw.vertex_count = kThickLineQuadVertices;
    draw.instance_count = 1;
    step.add_draw(draw);
}

void ThickLineBatch::append_draw(RenderStep& step) const {
    // Nothing was uploaded, for example when no line had two points, so there is no draw to
    // record.
    if (m_uploaded == 0) {
        return;
    }
    DrawCall draw;
    draw.mesh = m_mesh;
    draw.topology = TopologyTriangles;
    draw.indirect_draw_count = m_uploaded;
    draw.indirect_buffer = m_indirect_buffer;
    step.add_draw(draw);
}
