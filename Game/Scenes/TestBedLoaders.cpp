/*
 * Holds the test bed's placements as static arrays of LoadStep, each built by a helper that fills
 * only its kind's fields and leaves the rest at their zero defaults. A Loader pairs a label with a
 * span over one array; GameScene::place runs the steps in array order.
 */
#include "Game/Scenes/TestBedLoaders.h"

#include <array>

#include "Game/Factory/EntityFactory.h"
#include "Game/Scenes/GameSceneAssets.h"

namespace {

LoadStep player(glm::vec2 p) { return {LoadStep::Player, p}; }
// The empty braces skip the asset field, so kind lands in enemy, following the aggregate's field
// order.
LoadStep enemy(uint32_t kind, glm::vec2 p) { return {LoadStep::Enemy, p, {}, kind}; }
LoadStep snake(glm::vec2 p) { return {LoadStep::Snake, p, scene_assets::kSnake}; }
LoadStep rock(std::string_view name, glm::vec2 p, float angle = 0.0f, glm::vec2 velocity = glm::vec2(0.0f),
              float spin = 0.0f) {
    // The 0 fills the enemy field, which rock steps leave unused.
    return {LoadStep::Rock, p, name, 0, angle, velocity, spin};
}

const LoadStep kStart[] = {player({0, 0}), rock(scene_assets::kCircle, {0, 0})};

const LoadStep kEnemies[] = {enemy(EnemyKindBase, {0, 10}), enemy(EnemyKindStation, {5, 4}), player({0, 0})};
const LoadStep kLargeStructure[] = {player({7, 3}), rock(scene_assets::kLargeStructure, {0, 0})};
const LoadStep kSnakes[] = {player({0, 0}), snake({0, -3}), snake({3, 3})};
const LoadStep kCircle[] = {player({0, 0}), rock(scene_assets::kCircle, {0, 0})};
const LoadStep kShapes[] = {rock(scene_assets::kShapes[0], {-6, 0}), rock(scene_assets::kShapes[1], {0, 0}),
                            rock(scene_assets::kShapes[2], {6, 0})};
const LoadStep kShapesHitting[] = {rock(scene_assets::kShapes[0], {-20, -10}, 0.5f, {30, 15}),
                                   rock(scene_assets::kShapes[1], {0, 0}, 0.2f)};
// The half chunk sits 2 units above the full one and moves down at 2 per second, so their centres
// meet after 1 second.
const LoadStep kTwoChunks[] = {rock(scene_assets::kHalfChunk, {0.25f, 2.0f}, 0.0f, {0.0f, -2.0f}),
                               rock(scene_assets::kFullChunk, {0, 0})};
const LoadStep kFloors[] = {rock(scene_assets::kFloor, {4, 3}, 0.0f, {0, 0}, 10.0f),
                            rock(scene_assets::kFloor, {0, 0}, 0.0f, {0, 0}, -2.0f)};

// Array order is the welcome panel's button order; the start placement is kept out of this list,
// so it gets no button.
const Loader kLoaders[] = {
    {"Load some enemies", kEnemies}, {"Load large structure", kLargeStructure},
    {"Load some snakes", kSnakes},   {"Load circle thing", kCircle},
    {"Load some shapes", kShapes},   {"Load shapes hitting", kShapesHitting},
    {"Load 2 chunks", kTwoChunks},   {"Load floors", kFloors},
};

const Loader kStartPlacement = {"the scene's start", kStart};

} // namespace

std::span<const Loader> test_bed_loaders() { return kLoaders; }

const Loader& scene_start_placement() { return kStartPlacement; }
