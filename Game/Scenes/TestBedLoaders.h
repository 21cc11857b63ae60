#pragma once
// What the test bed places at once: the scene's first start and each button of the welcome panel. The panel
// runs these steps and the package check counts their chunks, so what is checked is what is placed.

#include <cstdint>
#include <span>
#include <string_view>

#include <glm/vec2.hpp>

// One create of a prepared scene; fields a step does not name stay zero.
struct LoadStep {
    enum Kind { Player, Enemy, Rock, Snake } kind;
    glm::vec2 position{0.0f};
    std::string_view asset{}; // the rock's sprite, the snake's multi-sprite
    uint32_t enemy = 0;
    float angle = 0.0f;
    glm::vec2 velocity{0.0f};
    float spin = 0.0f;
};

struct Loader {
    std::string_view label;
    std::span<const LoadStep> steps;
};

// The welcome panel's buttons, in panel order, each with its creates in order.
std::span<const Loader> test_bed_loaders();

// What the scene places when it starts to render: the ship and the rock "hello" at the origin.
const Loader& scene_start_placement();
