#include "Engine/Graphics/ParticleBatch.h"

#include <algorithm>

#include "Engine/Assert.h"
#include "Engine/Graphics/Shaders.h"
#include "Engine/Math/Vector.h"
#include "Engine/Random.h"

namespace {

// One draw per float; a vec2 draws x then y; a vec4 draws z, w, then x, y. Single ranges draw nothing.
float sample(const Range<float>& r) { return r.single ? r.min_or_value : random_range(r.min_or_value, r.max); }

glm::vec2 sample(const Range<glm::vec2>& r) {
    if (r.single) {
        return r.min_or_value;
    }
    const float x = random_range(r.min_or_value.x, r.max.x);
    const float y = random_range(r.min_or_value.y, r.max.y);
    return {x, y};
}

glm::vec4 sample(const Range<glm::vec4>& r) {
    if (r.single) {
        return r.min_or_value;
    }
    const float z = random_range(r.min_or_value.z, r.max.z);
    const float w = random_range(r.min_or_value.w, r.max.w);
    const float x = random_range(r.min_or_value.x, r.max.x);
    const float y = random_range(r.min_or_value.y, r.max.y);
    return {x, y, z, w};
}

uint32_t next_slot(uint32_t slot) { return slot + 1 == kParticleCapacity ? 0 : slot + 1; }

} // namespace

ParticleInstance sample_particle(glm::vec2 position, float angle, const ParticleSpawnSettings& s, float spawn_time) {
    // Separate statements: the order of the draws is what replays rely on.
    const glm::vec2 offset = sample(s.position);
    const float z = sample(s.z);
    const float own_angle = sample(s.angle);
    const glm::vec2 angle_xy = sample(s.angle_xy);
    const glm::vec2 velocity = sample(s.velocity);
    const float velocity_z = sample(s.velocity_z);
    const float damping = sample(s.damping);
    const float angular_velocity = sample(s.angular_velocity);
    const glm::vec2 angular_velocity_xy = sample(s.angular_velocity_xy);
    const float angular_damping = sample(s.angular_damping);
    const float life = sample(s.life);
    const glm::vec2 initial_scale = sample(s.initial_scale);
    const glm::vec2 final_scale = sample(s.final_scale);
    const float factor_scale = sample(s.factor_scale);
    const glm::vec4 initial_color = sample(s.initial_color);
    const glm::vec4 final_color = sample(s.final_color);
    const float factor_color = sample(s.factor_color);

    const glm::vec2 at = position + rotate(offset, angle);
    const glm::vec2 moving = rotate(velocity, angle);
    ParticleInstance p;
    p.position_spawn = {at.x, at.y, z, spawn_time};
    p.angle_scale_factor = {angle_xy.x, angle_xy.y, own_angle + angle, factor_scale};
    p.scales = {initial_scale.x, initial_scale.y, final_scale.x, final_scale.y};
    p.initial_color = initial_color;
    p.final_color = final_color;
    p.velocity_damping = {moving.x, moving.y, velocity_z, damping};
    p.angular_velocity_damping = {angular_velocity_xy.x, angular_velocity_xy.y, angular_velocity, angular_damping};
    p.color_factor_life = {factor_color, life, 0.0f, 0.0f};
    return p;
}

ParticleBatch::ParticleBatch()
    : m_ring_pages(size_t{kParticleCapacity} * sizeof(ParticleInstance)),
      m_lifetime_pages(size_t{kParticleCapacity} * sizeof(Lifetime)) {}

void ParticleBatch::populate() {
    m_ring_pages.populate();
    m_lifetime_pages.populate();
}

void ParticleBatch::create(RenderContextBase& context) {
    // A strip of four corners: the same two triangles as a list of six would make, for two thirds of the vertex
    // work, and a particle's vertex stage is the most expensive of the renderer's.
    const glm::vec2 quad[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    m_quad_buffer = context.create_buffer(BufferTypeVertex, BufferUsageStatic, sizeof(quad), quad);
    // One slot past the ring holds the warm-up's particle: its life is below any age, so the shader hides it.
    constexpr uint64_t kSize = sizeof(ParticleInstance);
    m_instance_buffer =
        context.create_buffer(BufferTypeVertex, BufferUsageDynamic, (uint64_t{kParticleCapacity} + 1) * kSize, nullptr);
    const glm::vec4 zero(0.0f);
    const ParticleInstance never_alive{zero, zero, zero, zero, zero, zero, zero, {0.0f, -1.0f, 0.0f, 0.0f}};
    context.set_buffer_sub_data(m_instance_buffer, uint64_t{kParticleCapacity} * kSize, kSize, &never_alive);
    Handle buffers[2] = {m_quad_buffer, m_instance_buffer};
    m_mesh = context.create_mesh(particle_shader_description().layout, buffers);
    // A new buffer holds nothing yet: whatever is live goes up with the next upload.
    m_uploaded_written = m_written - 1;
    m_upload_all = true;
}

void ParticleBatch::push(const ParticleInstance& instance) {
    ring()[m_tail] = instance;
    lifetimes()[m_tail] = {instance.position_spawn.w, instance.color_factor_life.y};
    m_tail = next_slot(m_tail);
    if (m_tail == m_head) {
        // Full: the oldest particle is overwritten and dropped.
        m_head = next_slot(m_head);
    }
    ++m_written;
}

void ParticleBatch::emit(glm::vec2 position, float angle, const ParticleSpawnSettings& settings) {
    const Range<int32_t>& n = settings.number_to_spawn;
    // Any bounds draw safely, reversed or 2^31 apart (the helper spans them in 64 bits); a count below 1 emits
    // nothing and draws no more numbers.
    int32_t count = n.single ? n.min_or_value : random_int_range(n.min_or_value, n.max);
    // More would only overwrite this same emission's own particles.
    count = std::min(count, static_cast<int32_t>(kParticleCapacity));
    for (int32_t i = 0; i < count; ++i) {
        const ParticleInstance p = sample_particle(position, angle, settings, m_time);
        // Not written: it would be retired at once, but could stop the retirement of those behind it until then.
        if (p.color_factor_life.y > 0.0f) {
            push(p);
        }
    }
}

void ParticleBatch::retire(float time) {
    m_time = time;
    while (m_head != m_tail) {
        const Lifetime& p = lifetimes()[m_head];
        if (p.life > time - p.spawn) {
            return;
        }
        m_head = next_slot(m_head);
    }
}

void ParticleBatch::upload(RenderContextBase& context) {
    // The ring reaches back to its oldest living particle, and in a fight most of what lies behind it may have
    // expired (sparks of a tenth of a second between smoke of two). Drawing those costs the drawing thread their
    // vertices and culled triangles for nothing, more than copying the living ones: past a quarter expired,
    // the living particles go up packed, in ring order. The picture is the same, as the shader hides an expired
    // particle anyway.
    const uint32_t living = living_count();
    if (uint64_t{living} * 4 < uint64_t{live_count()} * 3) {
        upload_packed(context, living);
        return;
    }
    m_packed = false;
    if (empty() || (!m_upload_all && m_written == m_uploaded_written)) {
        return;
    }
    // A slot never changes after it was written, so only the slots written since the last upload go up, unless
    // they are more than the live run (then the live run is all there is to send).
    const uint64_t fresh = m_written - m_uploaded_written;
    const uint32_t live = live_count();
    const uint32_t first = m_upload_all || fresh >= live
                               ? m_head
                               : (m_tail + kParticleCapacity - static_cast<uint32_t>(fresh)) % kParticleCapacity;
    m_upload_all = false;
    m_uploaded_written = m_written;
    constexpr uint64_t kSize = sizeof(ParticleInstance);
    if (first < m_tail) {
        context.set_buffer_sub_data(m_instance_buffer, first * kSize, (m_tail - first) * kSize, &ring()[first]);
        return;
    }
    context.set_buffer_sub_data(m_instance_buffer, first * kSize, (kParticleCapacity - first) * kSize, &ring()[first]);
    if (m_tail > 0) {
        context.set_buffer_sub_data(m_instance_buffer, 0, m_tail * kSize, &ring()[0]);
    }
}

void ParticleBatch::upload_packed(RenderContextBase& context, uint32_t living) {
    m_packing.resize(living);
    uint32_t n = 0;
    for (uint32_t slot = m_head; slot != m_tail; slot = next_slot(slot)) {
        if (!expired(slot)) {
            // Checked before the write: a miscount would write past the packing buffer.
            PELLMAR_ASSERT(n < living, "the packed particles are the living ones");
            m_packing[n++] = ring()[slot];
        }
    }
    PELLMAR_ASSERT(n == living, "the packed particles are the living ones");
    if (living > 0) {
        context.set_buffer_sub_data(m_instance_buffer, 0, uint64_t{living} * sizeof(ParticleInstance),
                                    m_packing.data());
    }
    m_packed = true;
    // The ring's slots are no longer in the buffer: back on them, the whole live run goes up.
    m_upload_all = true;
}

bool ParticleBatch::expired(uint32_t slot) const {
    // As the particle shader tells it (alive = time - spawn, hidden past its life), a millisecond later: a
    // particle that the shader might still show is never passed over.
    const Lifetime& p = lifetimes()[slot];
    return m_time - p.spawn > p.life + kExpiredMargin;
}

uint32_t ParticleBatch::living_count() const {
    uint32_t living = 0;
    for (uint32_t slot = m_head; slot != m_tail; slot = next_slot(slot)) {
        living += expired(slot) ? 0u : 1u;
    }
    return living;
}

DrawCall ParticleBatch::quad_draw() const {
    DrawCall draw;
    draw.mesh = m_mesh;
    draw.topology = TopologyTriangleStrip;
    draw.vertex_count = 4;
    return draw;
}

void ParticleBatch::append_warm_up_draw(RenderStep& step) const {
    DrawCall draw = quad_draw();
    draw.instance_base = kParticleCapacity;
    draw.instance_count = 1;
    step.add_draw(draw);
}

void ParticleBatch::append_draw(RenderStep& step) const {
    DrawCall draw = quad_draw();
    if (m_packed) {
        if (!m_packing.empty()) {
            draw.instance_base = 0;
            draw.instance_count = m_packing.size();
            step.add_draw(draw);
        }
        return;
    }
    if (empty()) {
        return;
    }
    draw.instance_base = m_head;
    if (m_head < m_tail) {
        draw.instance_count = m_tail - m_head;
        step.add_draw(draw);
        return;
    }
    draw.instance_count = kParticleCapacity - m_head;
    step.add_draw(draw);
    if (m_tail > 0) {
        draw.instance_base = 0;
        draw.instance_count = m_tail;
        step.add_draw(draw);
    }
}
