#pragma once
// Particles live on the GPU: each one is written once, when it is emitted, into a ring of instances, and the
// particle shader evaluates its motion, scale and colour from the spawn state and the time uniform. The CPU only
// retires expired particles from the front of the ring. Where much of the ring has expired behind its oldest
// living particle, the GPU gets the living ones packed instead.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "Common/Assets/ParticleSpawnSettings.h"
#include "Engine/Graphics/RenderContextBase.h"
#include "Engine/Platform/MemoryPages.h"

// Eight vec4 in the order of the particle shader's attributes.
struct ParticleInstance {
    glm::vec4 position_spawn;     // emit position x, y, z, spawn time
    glm::vec4 angle_scale_factor; // angle about x, y, z, scale exponent
    glm::vec4 scales;             // initial scale x, y, final scale x, y
    glm::vec4 initial_color;
    glm::vec4 final_color;
    glm::vec4 velocity_damping;         // velocity x, y, z, damping
    glm::vec4 angular_velocity_damping; // angular velocity about x, y, z, angular damping
    glm::vec4 color_factor_life;        // colour exponent, life, 0, 0
};
static_assert(sizeof(ParticleInstance) == 128);

inline constexpr uint32_t kParticleCapacity = 129792;

// The particle of the ranges sampled in their fixed order, emitted at `position` turned by `angle`. Draws from
// the global generator exactly as an emission does.
ParticleInstance sample_particle(glm::vec2 position, float angle, const ParticleSpawnSettings& settings,
                                 float spawn_time);

class ParticleBatch {
public:
    // The ring exists from construction, so scenes without a window emit and retire like any other.
    ParticleBatch();

    // Backs the whole ring with memory now. Its pages otherwise come one at a time as the ring first fills,
    // a page fault every 32 particles: in a fight's first minutes, a tenth of a millisecond of every busy tick.
    void populate();
    void create(RenderContextBase& context);
    // Emits "number_to_spawn" particles (at most the capacity). A particle with no life is sampled, keeping the
    // random sequence, but not written.
    void emit(glm::vec2 position, float angle, const ParticleSpawnSettings& settings);
    // Sets the batch time and drops expired particles from the front, strictly in emission order.
    void retire(float time);
    // Sends what was emitted since the last upload (two runs when that wraps); a new buffer gets the live run.
    // Where more than a quarter of the live run has expired, sends the living particles packed instead.
    void upload(RenderContextBase& context);
    // Instanced draws of what the last upload sent, in ring order: the live run (two draws when it wraps), or
    // the packed living particles (one).
    void append_draw(RenderStep& step) const;
    // One draw of a particle that is never alive, kept in the buffer past the ring: drawn in the particles' own
    // step, it compiles their pipeline without showing anything.
    void append_warm_up_draw(RenderStep& step) const;

    uint32_t head() const { return m_head; }
    uint32_t tail() const { return m_tail; }
    bool empty() const { return m_head == m_tail; }
    uint32_t live_count() const { return m_tail >= m_head ? m_tail - m_head : kParticleCapacity - m_head + m_tail; }
    float time() const { return m_time; }
    const ParticleInstance& slot(uint32_t index) const { return ring()[index]; }
    Handle instance_buffer() const { return m_instance_buffer; }

private:
    // Spawn time and life of each slot, beside the ring: retiring a long run of expired particles then reads
    // 8 bytes a particle instead of touching every 128-byte instance.
    struct Lifetime {
        float spawn;
        float life;
    };

    static constexpr float kExpiredMargin = 1e-3f;

    ParticleInstance* ring() const { return static_cast<ParticleInstance*>(m_ring_pages.data()); }
    Lifetime* lifetimes() const { return static_cast<Lifetime*>(m_lifetime_pages.data()); }
    // The quad of every particle draw, without its instances.
    DrawCall quad_draw() const;
    void push(const ParticleInstance& instance);
    bool expired(uint32_t slot) const;
    uint32_t living_count() const;
    void upload_packed(RenderContextBase& context, uint32_t living);

    Handle m_quad_buffer = kInvalidHandle;
    Handle m_instance_buffer = kInvalidHandle;
    Handle m_mesh = kInvalidHandle;
    // Unless populated, a batch that never sees many particles never touches most of its 16 MB.
    ZeroPages m_ring_pages;     // kParticleCapacity instances
    ZeroPages m_lifetime_pages; // kParticleCapacity lifetimes
    uint32_t m_head = 0;        // oldest live particle
    uint32_t m_tail = 0;        // next free slot
    // Counts writes: head and tail alone look unchanged after a ring that wrapped exactly once.
    uint64_t m_written = 0;
    uint64_t m_uploaded_written = 0;
    // The next upload sends the whole live run: the buffer is new, or held packed particles.
    bool m_upload_all = true;
    float m_time = 0.0f;
    // The buffer holds the living particles packed from its start (those of m_packing), not the ring's slots.
    bool m_packed = false;
    std::vector<ParticleInstance> m_packing; // the last packed upload; kept for its room
};
