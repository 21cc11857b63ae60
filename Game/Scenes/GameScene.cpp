/*
 * Runs the test-bed scene's lifecycle. The constructor wires the chunk pool, atlas and camera into
 * the factory and input schemes. on_start refuses an unfit package, resets per-run state, then
 * registers lists, bus subscriptions, handlers, input schemes and systems group by group.
 * on_start_rendering creates the pool's and atlas's textures, packs the item pictures and places
 * the start. on_render submits bullets, items and sprites each frame. The bus handlers spawn items
 * and turn an enemy's core explosion into an explosion and health items.
 */
#include "Game/Scenes/GameScene.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "Common/Assets/AssetPackage.h"
#include "Common/Assets/SpriteAsset.h"
#include "Editor/EditorCameraControllerSystem.h"
#include "Editor/EditorSpriteRemoveCellWithMouseSystem.h"
#include "Editor/ParticleDesignerSystem.h"
#include "Engine/DestructibleSprite/Sprite.h"
#include "Engine/Engine/Engine.h"
#include "Engine/Engine/SceneEvents.h"
#include "Engine/Engine/Systems/Physics/PhysicsLerpTransformSystem.h"
#include "Engine/Engine/Systems/Physics/PhysicsUpdateSystem.h"
#include "Engine/Engine/Systems/Physics/SpritePhysicsSystem.h"
#include "Engine/Engine/Systems/Sprite/SpriteCommitSystem.h"
#include "Engine/Engine/Systems/Sprite/SpriteCoreUpdateSystem.h"
#include "Engine/Engine/Systems/Sprite/SpriteCreateTreeSystem.h"
#include "Engine/EntityPool.h"
#include "Engine/Event/EventBus.h"
#include "Engine/Graphics/Camera.h"
#include "Engine/Graphics/RenderEventHandler.h"
#include "Engine/Graphics/Renderer.h"
#include "Engine/Math/Transform.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Platform/DetachedProcess.h"
#include "Engine/Random.h"
#include "Game/Components/ItemSink.h"
#include "Game/Components/Tags.h"
#include "Game/Entities/BulletEntity.h"
#include "Game/Entities/GameEntityLists.h"
#include "Game/Entities/ItemEntity.h"
#include "Game/EventHandlers/ExplosionEventHandler.h"
#include "Game/EventHandlers/PlayerEventHandler.h"
#include "Game/EventHandlers/SpriteEffectsEventHandler.h"
#include "Game/Scenes/ChunkPoolFit.h"
#include "Game/Scenes/GameSceneAssets.h"
#include "Game/Scenes/PlacedMultiSprites.h"
#include "Game/Systems/Ai/AiBaseSystem.h"
#include "Game/Systems/Ai/AiBombSystem.h"
#include "Game/Systems/Ai/AiDriverSystem.h"
#include "Game/Systems/Ai/AiFighterSystem.h"
#include "Game/Systems/Ai/AiFlockerSystem.h"
#include "Game/Systems/Ai/AiForceMoverSystem.h"
#include "Game/Systems/Ai/AiStationSystem.h"
#include "Game/Systems/Ai/AiThrowerSystem.h"
#include "Game/Systems/Ai/ExplosionEvent.h"
#include "Game/Systems/Background/SpaceBackgroundRenderSystem.h"
#include "Game/Systems/Camera/CameraControllerSystem.h"
#include "Game/Systems/Item/ItemMoveSystem.h"
#include "Game/Systems/Player/PlayerCloudEffectSystem.h"
#include "Game/Systems/Player/PlayerMoveSystem.h"
#include "Game/Systems/Player/PlayerShootSystem.h"
#include "Game/Systems/Projectile/BulletMoveSystem.h"
#include "Game/Systems/Ui/GamePauseMenuUiRenderSystem.h"
#include "Game/Systems/Ui/GameUiRenderSystem.h"
#include "Game/Systems/Weapon/WeaponSystem.h"
#include "Game/Weapons/WeaponEffects.h"

namespace {

// The view at start-up: 10 units high, centred on the origin.
constexpr float kCameraSize = 5.0f;
constexpr float kCameraDepth = 5.0f;

} // namespace

// m_factory takes the addresses of m_chunk_pool and m_sprite_atlas, which are declared before it
// and so are already constructed.
GameScene::GameScene()
    : m_chunk_pool(static_cast<uint32_t>(kSpriteChunkSize), kChunkPoolAtlasSize, kChunkPoolLayers),
      m_sprite_atlas(kSpriteAtlasLayout), m_factory(&entity_pool(), &m_chunk_pool, &m_sprite_atlas, &assets()),
      m_player_input(&camera()), m_editor_input(&camera()), m_link_launcher(launch_detached) {
    // The aspect starts at 1; on_start keeps whatever aspect the camera holds by then.
    camera().set_ortho(kCameraSize, 1.0f, kCameraDepth);
}

GameScene::~GameScene() = default;

void GameScene::register_entity_lists() { register_game_entity_lists(entity_pool()); }

// Both package checks throw before anything is registered, so a refused package adds no lists,
// handlers or systems for this start.
void GameScene::on_start() {
    // The loader carries multi-sprites as stored; the ones the scene places must resolve and be bounded.
    require_placeable_multi_sprites(assets());
    // What the start or a loader places together must fit the chunk pool, or that click would end the game.
    if (const std::string overflow = chunk_pool_overflow(assets(), m_chunk_pool.slot_count()); !overflow.empty()) {
        // For example: "<package path> cannot be used: the loader "X" places 40000 chunks at once,
        // more than the 32768 of the sprite chunk pool".
        throw std::runtime_error(fmt::format("{} cannot be used: {}", kSceneAssetsPath, overflow));
    }
    // The spawner counts from zero after every start, as a recording and its play-backs expect.
    m_spawn_timer = 0.0f;
    // The camera turns the mouse into the ship's aim, so every start frames the origin at the start-up zoom:
    // otherwise a recording and each play-back aim from wherever the run before left the view. The aspect
    // follows the viewport, which a restart keeps.
    Camera& view = camera();
    view.position = glm::vec3(0.0f);
    view.set_ortho(kCameraSize, view.aspect, kCameraDepth);
    // Likewise the mouse: the first refresh of the run sees it where it is, not moved from the last run's place.
    m_editor_input.forget_motion();
    load_weapon_particle_presets(assets());

    // The rock list goes in before the game's own lists.
    register_rock_entity_list(entity_pool());
    register_entity_lists();

    EventBus& bus = event_bus();
    // Each subscription reaches the matching handle overload declared on the scene.
    bus.subscribe<PauseChangedEvent>(this);
    bus.subscribe<SpawnItemEvent>(this);
    bus.subscribe<SpriteCoreExplodedEvent>(this);

    register_event_handler<PlayerEventHandler>(&entity_pool(), assets());
    register_event_handler<SpriteEffectsEventHandler>(assets(), entity_pool());
    register_event_handler<RenderEventHandler>(renderer());
    register_event_handler<ExplosionEventHandler>(assets(), &m_factory);
    register_input_scheme(m_player_input);
    register_input_scheme(m_editor_input);

    // Tick: player move and shoot come first, then the tree the bullets query.
    register_system<PlayerMoveSystem>(SystemGroup::Tick, *this, &m_player_input);
    register_system<PlayerShootSystem>(SystemGroup::Tick, *this, &m_player_input);
    // The tree is rebuilt after the player has moved and shot, and before bullet move, thrower and
    // flocker, which are handed it.
    register_system<SpriteCreateTreeSystem>(SystemGroup::Tick, &m_sprite_tree);
    register_system<BulletMoveSystem>(SystemGroup::Tick, *this, &m_sprite_tree);
    register_system<ItemMoveSystem>(SystemGroup::Tick, *this);
    register_system<AiBombSystem>(SystemGroup::Tick);
    register_system<AiThrowerSystem>(SystemGroup::Tick, &m_sprite_tree);
    register_system<AiStationSystem>(SystemGroup::Tick, &m_factory);
    register_system<AiFlockerSystem>(SystemGroup::Tick, &m_sprite_tree);
    register_system<AiFighterSystem>(SystemGroup::Tick);
    register_system<AiBaseSystem>(SystemGroup::Tick);
    register_system<AiForceMoverSystem>(SystemGroup::Tick);
    register_system<WeaponSystem>(SystemGroup::Tick, *this, &m_factory);
    register_system<CameraControllerSystem>(SystemGroup::Tick, *this);
    register_system<SpriteCommitSystem>(SystemGroup::Tick, &m_chunk_pool);
    register_system<SpriteCoreUpdateSystem>(SystemGroup::Tick);
    // The driver works on the fixed step, before the sprite physics collides the ships.
    register_system<AiDriverSystem>(SystemGroup::Fixed);
    register_system<SpritePhysicsSystem>(SystemGroup::Fixed);
    // Physics integrates in PostFixed, after the Fixed systems, and AfterFixed then interpolates
    // transforms.
    register_system<PhysicsUpdateSystem>(SystemGroup::PostFixed);
    register_system<PhysicsLerpTransformSystem>(SystemGroup::AfterFixed);
    register_system<GameUiRenderSystem>(SystemGroup::Render, *this, &m_sprite_atlas);
    register_system<SpaceBackgroundRenderSystem>(SystemGroup::Render, *this, &m_sprite_atlas);
    register_system<ParticleDesignerSystem>(SystemGroup::EditorUi, m_editor_input);
    register_system<EditorCameraControllerSystem>(SystemGroup::Render, *this, &m_editor_input);
    // Systems in the Unused groups are registered but parked; transition_system can move them in
    // by name, as below.
    register_system<EditorSpriteRemoveCellWithMouseSystem>(SystemGroup::Unused, *this, &m_editor_input);
    register_system<PlayerCloudEffectSystem>(SystemGroup::Unused, *this);
    register_system<GamePauseMenuUiRenderSystem>(SystemGroup::UnusedRender, *this, &m_sprite_atlas);

    // A restart (reload, recording, replay) starts from the panel's switches.
    if (!m_camera_follow_player) {
        // The switches outlive a restart, so the camera controller is parked or the mouse cutter
        // enabled again to match the panel.
        transition_system(CameraControllerSystem::kName, SystemGroup::Unused);
    }
    if (m_cut_sprite_with_mouse) {
        transition_system(EditorSpriteRemoveCellWithMouseSystem::kName, SystemGroup::Tick);
    }
}

// Only the entities are cleared here; the panel's settings stay for the next start.
void GameScene::on_stop() { entity_pool().clear(); }

void GameScene::on_start_rendering() {
    RenderContextBase& context = render_context();
    // Both must be created before set_sprite_textures reads their texture handles.
    m_chunk_pool.create(context);
    // The packed atlas restarts its packing when created, so every picture is packed anew.
    m_sprite_atlas.create(context);
    renderer().set_sprite_textures(m_sprite_atlas.handle(), m_chunk_pool.color_texture(), m_chunk_pool.flags_texture());

    const auto pack = [&](std::string_view name) {
        // An image the atlas fails to take becomes an empty UvRect. Its zero width and height then
        // give the item a zero scale in on_render.
        return m_sprite_atlas.add_image(assets().get_by_name<ImageAsset>(name)).value_or(UvRect{});
    };
    m_item_images[ItemKindHealth] = pack(scene_assets::kItemHealth);
    m_item_images[ItemKindCore] = pack(scene_assets::kItemCore);

    // The start is placed only after the textures exist, so its sprites have a created pool to go
    // into.
    place(scene_start_placement());
}

void GameScene::on_stop_rendering() {
    RenderContextBase& context = render_context();
    m_chunk_pool.destroy(context);
    m_sprite_atlas.destroy(context);
}

void GameScene::on_render(const SimulationTick&) {
    RenderContextBase& context = render_context();
    m_chunk_pool.update(context);
    m_sprite_atlas.update(context);

    Renderer& draw = renderer();
    EntityPool& pool = entity_pool();
    for (const BulletEntity& bullet : pool.list<BulletEntity>().entities()) {
        draw.add_line(bullet.trail);
    }
    // Items are drawn at 1/64 world unit per picture pixel; the transform's scale is the half size.
    for (const ItemEntity& item : pool.list<ItemEntity>().entities()) {
        // Kinds past the two packed pictures are not drawn.
        if (item.kind >= m_item_images.size()) {
            continue;
        }
        const UvRect& image = m_item_images[item.kind];
        Transform transform;
        transform.position = item.position;
        // A 64-pixel-wide picture gives 64 / 128 = 0.5, a half size of one world unit across.
        transform.scale = glm::vec2(static_cast<float>(image.width), static_cast<float>(image.height)) / 128.0f;
        transform.angle = item.angle;
        draw.add_static_sprite(transform, image);
    }
    for (auto row : EntityViewOf<Transform, Sprite>(pool)) {
        const Sprite& sprite = row.get<Sprite>();
        draw.add_sprite(row.get<Transform>(), sprite.grid().chunks_x, sprite.grid().chunks_y,
                        sprite.chunk_table().chunk_of_slot, [](const SpriteChunk* chunk) {
                            // Each stored chunk is drawn from its index, with the layer carried as
                            // the third texture coordinate next to its uv.
                            return SpriteChunkDraw{chunk->index, glm::vec3(chunk->uv, chunk->layer_f)};
                        });
    }
    draw_test_bed_window();
}

void GameScene::on_spawn_item(const SpawnItemEvent& event) {
    m_factory.create_item(ItemRequest{event.position, event.velocity, event.kind});
}

void GameScene::on_sprite_core_exploded(const SpriteCoreExplodedEvent& event) {
    // Only a Core cell whose entity type still has a registered list goes on.
    if (event.type != cell_type_value(CellType::Core) || !entity_pool().has_list(event.entity.entity_type_id)) {
        return;
    }
    EntityListBase& list = entity_pool().list_of(event.entity);
    if (!list.has_components(component_mask<EnemyTag>())) {
        return;
    }
    // A random unit direction. If the enemy is still alive with a body, half its velocity is
    // added: moving at (4, 0) adds (2, 0).
    glm::vec2 velocity = random_on_circle(1.0f);
    if (list.is_alive(event.entity)) {
        if (const auto* body =
                static_cast<const PhysicsBody*>(list.get_component(component_type_id<PhysicsBody>(), event.entity))) {
            velocity += 0.5f * body->linear_velocity;
        }
    }
    // With strength 100, count_a is 100, count_b is 10, and 20 health items follow. With 10:
    // count_a 20, count_b 0, 2 items. With 600, capped to 512: count_a 512, count_b 22, 102 items.
    // A negative strength gives count_a 20 and no items.
    const int32_t n = std::min(event.strength, kMaxBlastStrength);
    ExplosionEvent explosion;
    explosion.count_a = std::max(n, 20);
    explosion.count_b = n >= 16 ? static_cast<int32_t>(std::trunc(std::sqrt(static_cast<float>(n)))) : 0;
    explosion.position = event.position;
    explosion.velocity = velocity;
    EventBus& bus = event_bus();
    bus.publish(explosion);
    // The items are published rather than created here; the SpawnItemEvent subscription from
    // on_start routes them to on_spawn_item.
    for (int32_t i = 0; i < n / 5; ++i) {
        SpawnItemEvent item;
        item.kind = ItemKindHealth;
        item.position = event.position + random_in_disc(0.1f);
        item.velocity = velocity + random_in_disc(5.0f);
        bus.publish(item);
    }
}
