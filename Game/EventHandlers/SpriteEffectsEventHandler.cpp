/*
 * Turns sprite hits and exploding weakpoint cores into effects published on the bus. A bullet
 * striking a cell sends one chip of that cell flying along the bullet's direction and a spark
 * along the cell's edge; only a hit flagged as first also pushes the struck body. An exploded
 * weakpoint core sends a fixed number of lightning bolts out from its position, each with random
 * length, detail and timing.
 */
#include "Game/EventHandlers/SpriteEffectsEventHandler.h"

#include "Common/Assets/AssetPackage.h"
#include "Engine/DestructibleSprite/Cell.h"
#include "Engine/EntityPool.h"
#include "Engine/Graphics/LightningEvent.h"
#include "Engine/Graphics/ParticleEvents.h"
#include "Engine/Graphics/SpawnCellParticleEvent.h"
#include "Engine/Math/Vector.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Random.h"
#include "Game/Scenes/GameSceneAssets.h"

namespace {

// The square root of one half, so that the diagonal entries below are of unit length, like the
// straight ones.
constexpr float kDiagonal = 0.70710678f;
// Eight unit directions in turn from +y through +x, -y and -x, indexed by cell_direction; that
// index must stay below 8.
constexpr glm::vec2 kEdgeDirections[8] = {
    {0.0f, 1.0f},  {kDiagonal, kDiagonal},   {1.0f, 0.0f},  {kDiagonal, -kDiagonal},
    {0.0f, -1.0f}, {-kDiagonal, -kDiagonal}, {-1.0f, 0.0f}, {-kDiagonal, kDiagonal}};

// Multiplied by the bullet's unit direction, so each push has this size, or none for a bullet
// without velocity.
constexpr float kHitImpulse = 0.01f;

} // namespace

glm::vec2 cell_edge_direction(uint16_t flags) { return kEdgeDirections[cell_direction(flags)]; }

SpriteEffectsEventHandler::SpriteEffectsEventHandler(EventBus& bus, const AssetPackage& assets, EntityPool& pool)
    : EventHandlerBase(bus), m_spark(assets.get_by_name<ParticleAsset>(scene_assets::kCellSpark).spawn), m_pool(&pool) {
}

void SpriteEffectsEventHandler::on_bullet_hit_cell(const BulletHitCellEvent& e) {
    const float speed = random_range(1.0f, 10.0f);
    // A bullet with zero velocity gives a chip at rest and, further down, a push of zero.
    const glm::vec2 u = normalize_or_zero(e.velocity);

    DebrisCellParticle chip;
    chip.world_position = e.world_position;
    chip.local_position = e.local_position;
    chip.angle = e.entity_angle;
    chip.velocity = u * speed;
    chip.angular_velocity = 0.0f;
    chip.color = e.cell_color;
    // The chip keeps both the world and the local place of the hit, and the sprite's angle, so it
    // starts where the cell was.
    publish(SpawnCellParticleEvent{e.entity, {chip}});

    // The edge direction is in the sprite's own frame: it is rotated by the sprite's angle into
    // the world before it becomes the spark's angle.
    const float spark_angle = angle_of(rotate(cell_edge_direction(e.cell_flags), e.entity_angle));
    publish(SpawnParticleEvent{e.world_position, spark_angle, m_spark});

    if (e.first_hit == 0) {
        return;
    }
    // The body may have gone between the hit and this dispatch.
    EntityListBase& list = m_pool->list_of(e.entity);
    if (!list.is_alive(e.entity)) {
        return;
    }
    // A null component means the entity has no PhysicsBody, and then nothing is pushed.
    if (auto* body = static_cast<PhysicsBody*>(list.get_component(component_type_id<PhysicsBody>(), e.entity))) {
        body->apply_impulse_at(u * kHitImpulse, e.local_position);
    }
}

void SpriteEffectsEventHandler::on_sprite_core_exploded(const SpriteCoreExplodedEvent& e) {
    // Only core types whose value lies from Weakpoint1 to Weakpoint4, both included, give
    // lightning.
    if (e.type < static_cast<uint32_t>(CellType::Weakpoint1) || e.type > static_cast<uint32_t>(CellType::Weakpoint4)) {
        return;
    }
    for (int32_t i = 0; i < kLightningBoltsPerWeakpoint; ++i) {
        // Separate statements: the draws of one bolt come in this order.
        SpawnLightningEvent bolt;
        bolt.from = e.position;
        // The end lies at a random point between 1 and 3 units from the core.
        bolt.to = e.position + random_in_disc_radius_range(1.0f, 3.0f);
        bolt.segment_count = random_int_range(5, 50);
        bolt.branch_factor = random_range(0.0f, 1.0f);
        bolt.offset_scale = 5.0f;
        bolt.timing = random_range(4.0f, 32.0f);
        publish(bolt);
    }
}
