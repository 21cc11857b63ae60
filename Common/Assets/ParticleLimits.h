#pragma once
// What a particle definition may hold, in one place: the asset builder refuses a source beyond it, the loader
// refuses a package beyond it and the particle designer keeps its fields within it, so a definition one of them
// accepts the others accept too. Only what the game cannot run is beyond it. Every finite value plays: a life of
// 0 or less is sampled but never written, a count below 1 emits nothing, and colours, damping, scales and
// exponents only reach the particle shader.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "Common/Assets/ParticleSpawnSettings.h"
#include "Common/Assets/Range.h"

// One emission never needs more particles than this; every one takes its draws and its write at once.
inline constexpr int32_t kMaxParticlesPerEmission = 10000;

// Makes every value of the range finite, the unused max of a single range too: a value that is not a number
// becomes 0, an infinite one the largest float of its sign. Finite values stay as they are.
void clamp_particle_range(Range<float>& range);
void clamp_particle_range(Range<glm::vec2>& range);
void clamp_particle_range(Range<glm::vec4>& range);
// Holds the count to at most kMaxParticlesPerEmission where it is used: min_or_value, and max when the range is
// random. Any count below that stays, and so does a random range whose max is below its min.
void clamp_particle_count(Range<int32_t>& count);

struct ParticleLimitBreach {
    std::string_view key; // the range at fault
    std::string message;  // begins with the key in double quotes
};

// The first range, in field order, that holds a value the game cannot use: a value that is not finite anywhere
// (the unused max of a single range too), or a count in use above kMaxParticlesPerEmission. Nothing when every
// range is sound.
std::optional<ParticleLimitBreach> find_particle_limit_breach(const ParticleSpawnSettings& settings);
