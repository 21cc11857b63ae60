#pragma once
// The narrow phase: one boundary cell of the moving sprite swept in sub-steps through the other sprite's grid,
// and the earliest hits of a boundary list.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "Engine/DestructibleSprite/SpriteChunk.h"
#include "Engine/Physics/PairCull.h"
#include "Engine/Physics/SpriteCollision.h"
#include "Engine/Physics/TransformSines.h"

// The hits of one boundary list: the earliest time, the first hit at that time and up to 32 hit points.
// Kept apart from Impact so a sweep fills scratch storage without clearing 32 hit points first.
struct CellHits {
    float time = kNoImpactTime;
    glm::vec2 point{0.0f};
    glm::vec2 normal{0.0f};
    int32_t count = 0;
    int32_t dropped = 0; // hits at the earliest time beyond the 32 kept
    std::array<HitPoint, kMaxImpactHits> hits;
};

// The farthest any active cell's centre lies from the proxy's pivot (its world centre of mass), in world units;
// 0 without any active cell. Read from the chunks' occupancy rows, which the sweep tests its samples against, so
// it holds whatever the boundary lists say. A wreck's few cells often fill a small corner of its grid, and no
// sample further from them can hit.
double active_cell_reach(const SpritePhysicsProxy& proxy);

// Prints the message of hits dropped for want of room, at most once between two start_dropped_hits_step calls
// however many hits and lists drop them; safe from any thread. The flag is the process's: two worlds stepping at
// once share it, which changes only how often the line appears.
void print_dropped_hits(int32_t dropped);
// Lets dropped hits print the message again; the collision step calls it as it starts.
void start_dropped_hits_step();
// The impact of a list's hits, proxies and chunk left for the caller.
Impact impact_of(const CellHits& hits);

// What every boundary cell swept against one other sprite shares: the moving sprite's pose and motion, and the
// other sprite's pose at each sampled time. The sub-steps of neighbouring cells sample the same few times
// (i * dt / n for a handful of n), so each pose costs its two sines once per sprite and loop of sweeps instead of
// once per sub-step.
// Every value is computed by the same expressions as the plain sweep, so the results are the same bit for bit.
class SweepContext {
public:
    SweepContext() = default;
    SweepContext(const SpritePhysicsProxy& a, const SpritePhysicsProxy& b, float dt) {
        reset(a, TransformSines(*a.transform), b, dt);
    }

    // Starts on another pair. The cached poses are dropped by a new stamp rather than cleared, unless the caller
    // keeps them: a pose belongs to the other sprite and a time alone, so while no body moves, the pairs that
    // share a sprite share its poses.
    void reset(const SpritePhysicsProxy& a, const TransformSines& sines_a, const SpritePhysicsProxy& b, float dt,
               bool keep_poses = false) {
        m_a = &a;
        m_b = &b;
        m_dt = dt;
        m_a_sin = sines_a.sin;
        m_a_cos = sines_a.cos;
        m_d = a.body->linear_velocity * dt;
        m_w = a.body->angular_velocity * dt;
        m_d_other = b.body->linear_velocity * dt;
        m_w_other = std::fabs(b.body->angular_velocity * dt);
        m_n = 0;
        m_cull = SampleCull{};
        if (!keep_poses) {
            forget_poses();
        }
    }

    // The bodies may have moved since the poses were taken.
    void forget_poses() {
        m_stamp += 1;
        if (m_stamp == 0) {
            m_poses = {};
            m_stamp = 1;
        }
    }

    // Samples the pair's cull puts outside the other grid are passed over without placing the grid, until the
    // next reset. The plain sweep places the grid at every sample; both find the same hits.
    void cull_samples(const SampleCull& cull) { m_cull = cull; }

    const SpritePhysicsProxy* a() const { return m_a; }
    const SpritePhysicsProxy* b() const { return m_b; }

    bool sweep(const SpriteChunk& chunk, glm::vec2 p, uint32_t cell_index, HitPoint& out, DebugLines* debug);

    // Sweeps one boundary list; cells the cull (set to the list's chunk) rules out can not hit and are passed
    // over. The cells left are found first and the other grid's occupancy rows at the cell each starts over are
    // fetched ahead, so that the sweeps do not wait on memory one after the other.
    void find_hits(const SpriteChunk& chunk, const std::vector<EdgeCell>& cells, CellHits& hits, DebugLines* debug,
                   const PairCull* cull = nullptr);

private:
    void add_hit(const SpriteChunk& chunk, const EdgeCell& cell, CellHits& hits, DebugLines* debug);

    // A hint only: the occupancy row of the other grid's cell near cell coordinates g.
    void prefetch_rows(glm::dvec2 g) const;

    struct Pose {
        const SpritePhysicsProxy* owner = nullptr; // the sprite placed
        uint32_t key = 0;                          // the time's bits
        uint32_t stamp = 0;                        // the poses it was computed among
        glm::vec2 position{0.0f};
        float sin = 0.0f; // of minus the angle: the pose is used to go from world to local
        float cos = 1.0f;
    };

    // Inlined into the sweep, which asks for a pose at every sub-step.
    [[gnu::always_inline]] inline const Pose& pose_at(float t);

    static constexpr uint32_t kPoseSlotBits = 10;

    const SpritePhysicsProxy* m_a = nullptr;
    const SpritePhysicsProxy* m_b = nullptr;
    float m_dt = 0.0f;
    float m_a_sin = 0.0f;
    float m_a_cos = 1.0f;
    glm::vec2 m_d{0.0f};
    float m_w = 0.0f;
    glm::vec2 m_d_other{0.0f}; // the other sprite's move and turn over the step
    float m_w_other = 0.0f;
    int32_t m_n = 0;
    glm::vec2 m_step{0.0f};
    float m_h = 0.0f;
    float m_turn_sin = 0.0f;
    float m_turn_cos = 1.0f;
    SampleCull m_cull;
    uint32_t m_stamp = 0;
    std::array<Pose, size_t{1} << kPoseSlotBits> m_poses{};
    std::vector<const EdgeCell*> m_candidates;
};
