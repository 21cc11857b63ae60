/*
 * Builds the records of every spawned thing (player, enemies, rocks, pieces of multi-sprites,
 * items, bullets) and hands each to its list in the entity pool as a deferred add. The records
 * that carry a sprite share one path: a Sprite built from the chunk pool, its cores given places
 * in the sprite atlas by build_sprite_layers, and a Transform whose scale is half the chunk grid.
 * Each core picture is packed into the atlas once per sprite UUID and core index, and the place is
 * remembered in m_layers until the atlas gets another texture, so later spawns of that sprite
 * reuse it. Bad indices, kinds and picture sizes are reported as game errors and the piece
 * concerned is skipped.
 */
#include "Game/Factory/EntityFactory.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "Common/Assets/AssetPackage.h"
#include "Engine/DestructibleSprite/Sprite.h"
#include "Engine/DestructibleSprite/SpriteChunkPool.h"
#include "Engine/Engine/Systems/Sprite/RockEntity.h"
#include "Engine/EntityPool.h"
#include "Engine/Graphics/TextureAtlasPacked.h"
#include "Engine/Log.h"
#include "Engine/Math/Vector.h"
#include "Engine/Physics/JointId.h"
#include "Engine/Random.h"
#include "Game/Entities/BulletEntity.h"
#include "Game/Entities/EnemyEntities.h"
#include "Game/Entities/ItemEntity.h"
#include "Game/Entities/PlayerEntity.h"
#include "Game/Entities/SnakeHeadEntity.h"
#include "Game/Scenes/GameSceneAssets.h"

// One sprite a kind of enemy, in kind order.
static_assert(scene_assets::kEnemies.size() == EnemyKindCount);

namespace {

// One chunk is one world unit, so the half extent is half the chunk counts.
glm::vec2 sprite_scale(const Sprite& sprite) {
    // For example, a grid of 6 by 4 chunks gives a scale of (3, 2).
    const SpriteGrid& grid = sprite.grid();
    return {static_cast<float>(grid.chunks_x) * 0.5f, static_cast<float>(grid.chunks_y) * 0.5f};
}

Transform make_transform(glm::vec2 position, glm::vec2 scale, float angle) {
    Transform t;
    t.position = position;
    t.scale = scale;
    t.angle = angle;
    t.z = 0.0f;
    return t;
}

// Problems with the data the factory is given are reported as errors in the game's category.
template <typename... Args>
void report(fmt::format_string<Args...> format, Args&&... args) {
    LogGuard guard(LogLevelError, LogGame, 1);
    LOGF(format, std::forward<Args>(args)...);
}

template <typename T>
void queue(EntityPool& pool, T&& entity) {
    // Each record type has its own list in the pool; the record is moved in as a deferred add.
    pool.list<T>().add_deferred(std::move(entity));
}

// Everything of a sprite-bearing record except its kind's own components.
struct SpriteParts {
    Sprite sprite;
    SpriteCoreSet cores;
    Transform transform;
};

} // namespace

// The four pointers are kept as given and dereferenced later without a check, so each must be
// valid whenever a create call runs.
EntityFactory::EntityFactory(EntityPool* pool, SpriteChunkPool* chunk_pool, TextureAtlasPacked* atlas,
                             AssetPackage* assets)
    : m_pool(pool), m_chunk_pool(chunk_pool), m_atlas(atlas), m_assets(assets) {}

// After this the next build packs every core picture again, even one already in the atlas.
void EntityFactory::reset_sprite_layers() {
    m_layers.clear();
    m_layers_atlas = nullptr;
    m_layers_texture = kInvalidHandle;
}

// Layers whose packing failed are remembered too, but they are not counted here.
size_t EntityFactory::packed_layer_count() const {
    size_t count = 0;
    for (const auto& [key, layer] : m_layers) {
        count += layer.placed ? 1 : 0;
    }
    return count;
}

// Gives each core of the asset its type, grid point and starting cell count and, for every core
// but Joint1, its atlas place. The cores keep the asset's order, so a core's index doubles as the
// second half of its layer key.
SpriteCoreSet EntityFactory::build_sprite_layers(TextureAtlasPacked& atlas, const SpriteGrid& grid,
                                                 const SpriteAsset& asset) {
    (void)grid;
    // Packing restarts whenever the atlas gets a new texture, so remembered places only hold for one texture.
    if (m_layers_atlas != &atlas || m_layers_texture != atlas.handle()) {
        m_layers.clear();
        m_layers_atlas = &atlas;
        m_layers_texture = atlas.handle();
    }

    SpriteCoreSet set;
    set.cores.reserve(asset.cores.size());
    for (uint32_t i = 0; i < asset.cores.size(); ++i) {
        const SpriteCoreData& data = asset.cores[i];
        SpriteCore core;
        core.type = data.type;
        core.grid_point = data.gridPointOffset;
        core.initial_cell_count = data.initialCellCount;
        // A set marks itself as having a core when any of its cores is of type Core.
        if (data.type == cell_type_value(CellType::Core)) {
            set.has_core = 1;
        }
        // Joint1 cores get no picture and keep the default atlas fields.
        if (data.type != cell_type_value(CellType::Joint1)) {
            const LayerKey key{asset.metadata.uuid, i};
            auto found = m_layers.find(key);
            if (found == m_layers.end()) {
                PackedLayer layer;
                // The colour list must hold exactly one entry per pixel: a core of 8 by 8 needs 64
                // entries; a zero side fails here as well.
                const bool sized = data.width > 0 && data.height > 0 &&
                                   data.color.size() == static_cast<size_t>(data.width) * data.height;
                if (!sized) {
                    report("Core {} of sprite \"{}\" has no picture of {} x {}", i, asset.metadata.name, data.width,
                           data.height);
                } else {
                    QueuedRegion region;
                    region.write = TextureWrite{UploadFormatRgba,
                                                PixelTypeUnsignedByte,
                                                0,
                                                0,
                                                0,
                                                static_cast<uint32_t>(data.width),
                                                static_cast<uint32_t>(data.height),
                                                1};
                    region.texel_size = 4;
                    // One texture write of a single layer, four bytes a texel, matching the RGBA
                    // unsigned-byte format above.
                    region.count = 1;
                    // The colours stay in the scene's asset package, which outlives the queued write.
                    const std::optional<UvRect> packed = atlas.add_pixels(region, data.color.data());
                    if (packed) {
                        layer.placed = true;
                        layer.uv_offset = packed->offset;
                        layer.uv_size = packed->size;
                        layer.width = packed->width;
                        layer.height = packed->height;
                    } else {
                        report("Core {} of sprite \"{}\" has no place in the sprite atlas", i, asset.metadata.name);
                    }
                }
                // A failed layer is stored as well, unplaced, so a core without a picture or a
                // place is reported once per atlas texture and not on every spawn.
                found = m_layers.emplace(key, layer).first;
            }
            const PackedLayer& layer = found->second;
            // An unplaced core keeps SpriteCore's default atlas fields.
            if (layer.placed) {
                core.uv_offset = layer.uv_offset;
                core.uv_size = layer.uv_size;
                core.width = layer.width;
                core.height = layer.height;
            }
        }
        set.cores.push_back(std::move(core));
    }
    return set;
}

SpriteCoreSet EntityFactory::sprite_layers(const SpriteGrid& grid, const SpriteAsset& asset) {
    return build_sprite_layers(*m_atlas, grid, asset);
}

// at() throws for a kind past the list of enemy sprites; create_enemy checks the kind before it
// calls this.
const SpriteAsset& EntityFactory::enemy_sprite(uint32_t kind) const {
    return m_assets->get_by_name<SpriteAsset>(scene_assets::kEnemies.at(kind));
}

void EntityFactory::create_player(glm::vec2 position) {
    const SpriteAsset& asset = m_assets->get_by_name<SpriteAsset>(scene_assets::kPlayer);
    PlayerEntity e;
    e.sprite = Sprite(*m_chunk_pool, asset, true);
    e.cores = sprite_layers(e.sprite.grid(), asset);
    e.transform = make_transform(position, sprite_scale(e.sprite), 0.0f);
    e.dirty.dirty = 1;
    e.body = PhysicsBody(position, 0.0f);
    e.body.angular_damping = 1.0f;
    e.body.angle_fixed = 1;
    e.player = Player{};
    // The player starts with empty bounds.
    e.player.bounds = AxisAlignedArea::empty();
    e.item_sink = ItemSink{};
    e.weapon = Weapon{};
    queue(*m_pool, std::move(e));
}

void EntityFactory::create_enemy(const EnemyRequest& request) {
    // Kinds at or past EnemyKindCount are reported and nothing is built.
    if (request.kind >= EnemyKindCount) {
        report("Unknown enemy kind {}", request.kind);
        return;
    }
    const SpriteAsset& asset = enemy_sprite(request.kind);
    Sprite sprite(*m_chunk_pool, asset, false);
    SpriteCoreSet cores = sprite_layers(sprite.grid(), asset);
    const glm::vec2 scale = sprite_scale(sprite);
    // An empty sprite has its centre of mass at the origin, so it is simply placed at the request.
    const MassProperties mass = sprite.cell_moments();
    // The body's position is moved so that the centre of mass lands on the requested point, scaled
    // by the half extent: with a scale of (3, 2) and a centre of mass of (0.5, -0.25), a request
    // at (10, 10) places the body at (8.5, 10.5).
    const glm::vec2 position = request.position - scale * mass.center_of_mass;

    PhysicsBody body(position, 0.0f);
    body.angular_damping = 1.0f;
    body.linear_velocity = request.velocity;
    const Transform transform = make_transform(position, scale, 0.0f);
    SpriteDirtyFlag dirty{1};
    // Every enemy kind carries the same five sprite-body components ahead of its own.
    const auto fill_sprite_body = [&](auto& e) {
        e.transform = transform;
        e.body = std::move(body);
        e.sprite = std::move(sprite);
        e.cores = std::move(cores);
        e.dirty = dirty;
    };

    switch (request.kind) {
    case EnemyKindBomb: {
        BombEntity e;
        fill_sprite_body(e);
        e.marker.value = 1;
        e.throwable = AiThrowable{};
        e.bomb = AiBomb{};
        queue(*m_pool, std::move(e));
        break;
    }
    case EnemyKindFighter: {
        FighterEntity e;
        fill_sprite_body(e);
        // Fighters have their angle fixed, as the player has.
        e.body.angle_fixed = 1;
        e.flocker = AiFlocker{};
        // Each flocker gets its own random bias, so enemies of one kind do not move in step.
        e.flocker.random_bias = random_float();
        e.driver = AiDriver{};
        e.fighter = AiFighter{};
        e.weapon = Weapon(WeaponProps::ai_fighter_laser());
        queue(*m_pool, std::move(e));
        break;
    }
    case EnemyKindStation: {
        StationEntity e;
        fill_sprite_body(e);
        e.station = AiStation{};
        e.flocker = AiFlocker{};
        e.flocker.random_bias = random_float();
        e.force_mover = AiForceMover{};
        e.force_mover.goal = {5.0f, 0.0f};
        queue(*m_pool, std::move(e));
        break;
    }
    case EnemyKindBase: {
        BaseEntity e;
        fill_sprite_body(e);
        e.base = AiBase{};
        e.thrower = AiThrower{};
        e.force_mover = AiForceMover{};
        e.force_mover.goal = {0.0f, 0.0f};
        queue(*m_pool, std::move(e));
        break;
    }
    case EnemyKindBoss1: {
        Boss1Entity e;
        fill_sprite_body(e);
        e.thrower = Boss1Thrower{};
        e.period = 8.0f;
        e.center = boss1_outline_center();
        queue(*m_pool, std::move(e));
        break;
    }
    // A kind below EnemyKindCount that has no case here builds nothing, and its sprite and cores
    // are dropped without a report.
    default:
        break;
    }
}

void EntityFactory::create_rock(const RockRequest& request) {
    // Rocks name their sprite by id, where the other kinds name theirs by scene asset name.
    const SpriteAsset& asset = m_assets->get_by_id<SpriteAsset>(request.sprite);
    RockEntity e;
    e.sprite = Sprite(*m_chunk_pool, asset, false);
    e.cores = sprite_layers(e.sprite.grid(), asset);
    e.transform = make_transform(request.position, sprite_scale(e.sprite), request.angle);
    e.body = PhysicsBody(request.position, request.angle);
    e.body.linear_velocity = request.velocity;
    e.body.angular_velocity = request.angular_velocity;
    e.body.angular_damping = 1.0f;
    e.dirty.dirty = 1;
    e.marker.value = 1;
    queue(*m_pool, std::move(e));
}

namespace {

// One placed instance of a multi-sprite before it becomes its kind's record.
struct MultiSpritePiece {
    bool built = false;
    uint32_t type = 0;
    const MultiSpritePart* part = nullptr;
    Transform transform;
    PhysicsBody body;
    Sprite sprite;
    SpriteCoreSet cores;
};

} // namespace

// Works in three passes: build every valid instance as a piece, link the pieces' bodies and cores
// by the joints, then turn each piece into a record of its type. Joints are only made between
// pieces built in the first pass, and records are only queued once every joint has been linked.
void EntityFactory::create_multi_sprite(glm::vec2 origin, const MultiSpriteAsset& asset) {
    const MultiSprite& multi = asset.data;
    // One piece for each instance, built or not, so that a joint's instance index picks its piece
    // even when earlier instances were skipped.
    std::vector<MultiSpritePiece> pieces(multi.instances.size());

    for (size_t i = 0; i < multi.instances.size(); ++i) {
        const MultiSpriteInstance& instance = multi.instances[i];
        // A part index below zero or past the list of parts is reported, and the piece stays
        // unbuilt.
        if (instance.sprite < 0 || static_cast<size_t>(instance.sprite) >= multi.sprites.size()) {
            report("Multi-sprite \"{}\": instance {} names part {} of {}", asset.metadata.name, i, instance.sprite,
                   multi.sprites.size());
            continue;
        }
        MultiSpritePiece& piece = pieces[i];
        piece.part = &multi.sprites[static_cast<size_t>(instance.sprite)];
        const SpriteAsset& sprite_asset = m_assets->get_by_name<SpriteAsset>(piece.part->sprite);
        piece.built = true;
        piece.type = instance.type;
        piece.sprite = Sprite(*m_chunk_pool, sprite_asset, false);
        piece.cores = sprite_layers(piece.sprite.grid(), sprite_asset);
        const glm::vec2 position = origin + instance.position;
        piece.transform = make_transform(position, sprite_scale(piece.sprite), instance.angle);
        piece.body = PhysicsBody(position, instance.angle);
        // Pieces of a multi-sprite get light linear and angular damping of 0.1.
        piece.body.linear_damping = 0.1f;
        piece.body.angular_damping = 0.1f;
    }

    for (size_t j = 0; j < multi.joints.size(); ++j) {
        const MultiSpriteJoint& joint = multi.joints[j];
        const std::array<int32_t, 2> instances = {joint.instance_0, joint.instance_1};
        const std::array<int32_t, 2> attachments = {joint.attachment_0, joint.attachment_1};
        bool valid = true;
        for (int side = 0; side < 2; ++side) {
            const int32_t k = instances[side];
            const int32_t a = attachments[side];
            // Both ends must name a built piece and an attachment point of that piece's part; the
            // order of the tests keeps part from being read before built has been checked.
            valid = valid && k >= 0 && static_cast<size_t>(k) < pieces.size() && pieces[static_cast<size_t>(k)].built &&
                    a >= 0 && static_cast<size_t>(a) < pieces[static_cast<size_t>(k)].part->attachment_points.size();
        }
        if (!valid) {
            report("Multi-sprite \"{}\": joint {} names a missing instance or attachment point", asset.metadata.name,
                   j);
            continue;
        }
        // One id for each joint, shared by the links of both bodies and by the matching cores.
        const uint32_t id = next_global_id();
        for (int side = 0; side < 2; ++side) {
            MultiSpritePiece& piece = pieces[static_cast<size_t>(instances[side])];
            const AttachmentPoint& point = piece.part->attachment_points[static_cast<size_t>(attachments[side])];
            const SpriteGrid& grid = piece.sprite.grid();
            const glm::vec2 cells{static_cast<float>(grid.cells_x), static_cast<float>(grid.cells_y)};
            // Turns the attachment point from cells into the range -1 to 1 across the sprite: in a
            // grid 16 cells wide, r.x = 12 gives 12 / 16 * 2 - 1 = 0.5, r.x = 0 gives -1, and r.x
            // = 16 gives 1.
            piece.body.add_link(JointLink{id, point.r / cells * 2.0f - 1.0f});
            // The joint hangs on the piece's core of the attachment's type, when it has one.
            for (SpriteCore& core : piece.cores.cores) {
                if (static_cast<int32_t>(core.type) == point.cell_type) {
                    // Only the first core of the matching type takes the joint id.
                    core.joint_ids.push_back(id);
                    break;
                }
            }
        }
    }

    for (MultiSpritePiece& piece : pieces) {
        if (!piece.built) {
            continue;
        }
        // Type 0 becomes a rock and type 1 a snake head; a piece of any other type is built but
        // never queued.
        if (piece.type == 0) {
            RockEntity e;
            e.transform = piece.transform;
            e.body = std::move(piece.body);
            e.sprite = std::move(piece.sprite);
            e.cores = std::move(piece.cores);
            e.dirty.dirty = 1;
            e.marker.value = 1;
            queue(*m_pool, std::move(e));
        } else if (piece.type == 1) {
            SnakeHeadEntity e;
            e.transform = piece.transform;
            e.body = std::move(piece.body);
            e.sprite = std::move(piece.sprite);
            e.cores = std::move(piece.cores);
            e.dirty.dirty = 1;
            e.marker.value = 1;
            e.head = AiSnakeHead{};
            // A random phase per head, so snake heads do not move in step.
            e.head.phase = random_float();
            queue(*m_pool, std::move(e));
        }
    }
}

void EntityFactory::create_item(const ItemRequest& request) {
    ItemEntity e;
    e.kind = request.kind;
    e.position = request.position;
    e.angle = 0.0f;
    e.velocity = request.velocity;
    e.angular_velocity = random_range(-40.0f, 40.0f);
    // For a core with a request of (0, -10) and a drawn speed of 5, the velocity becomes (0, -5).
    if (request.kind == ItemKindCore) {
        e.damping = random_range(0.0f, 0.2f);
        // Only the direction is kept; a zero request gives a resting core.
        e.velocity = normalize_or_zero(request.velocity) * random_range(4.0f, 6.0f);
    } else if (request.kind == ItemKindHealth) {
        // Any other kind of item keeps the requested velocity with no damping.
        e.damping = random_range(3.0f, 10.0f);
    } else {
        e.damping = 0.0f;
    }
    e.target = kInvalidEntityId;
    e.capture_position = {0.0f, 0.0f};
    e.attraction_delay = 0.6f;
    e.attraction_timer = 0.0f;
    e.flight_duration = 1.0f;
    e.flight_timer = 0.0f;
    e.life = 15.0f;
    e.attraction_radius = 1.0f;
    queue(*m_pool, std::move(e));
}

void EntityFactory::create_bullet(const WeaponShot& shot) {
    const BulletProps& props = shot.props;
    // A nonzero single flag takes the base value as is; otherwise a value is drawn between the
    // base and the maximum, and the life below follows the same rule.
    const float speed = props.speed_single != 0 ? props.speed : random_range(props.speed, props.speed_max);
    const float life = props.life_single != 0 ? props.life : random_range(props.life, props.life_max);

    BulletEntity e;
    e.owner = shot.owner;
    e.position = shot.position;
    e.velocity = shot.direction * speed;
    e.life = life;
    e.hits_left = props.hits;
    e.hits_total = props.hits;
    e.fork_chance = props.fork_chance;
    // A random sign, so bullets with the same props curve to either side.
    e.curve_sign = random_signed_unit();
    e.curve_strength = props.curve_strength;
    e.strength = 1.0f;
    e.trail_width = props.trail_width;
    e.trail_color = props.trail_color;
    e.trail = Trail(props.trail_settings);
    // The trail starts with one point at the muzzle, in the bullet's width and colour.
    e.trail.add_point(shot.position, props.trail_width, props.trail_color);
    e.last_hit = kInvalidEntityId;
    e.dying = 0;
    queue(*m_pool, std::move(e));
}
