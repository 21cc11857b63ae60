#pragma once
// What a particle definition may hold, in one place: the asset builder refuses a source beyond it, the loader
// refuses a package beyond it and the particle designer keeps its fields within it, so a definition one of them
// accepts the others accept too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "Common/Assets/ParticleSpawnSettings.h"
#include "Common/Assets/Range.h"

// One emission never needs more particles than this.
inline constexpr int32_t kMaxParticlesPerEmission = 10000;

// The values each component of one float range may take. Both bounds are finite, so a value within them is.
struct ParticleValueLimit {
    float least;
    float most;
    // How the bounds are worded to the user; empty where the value only has to be finite.
    std::string_view rule;
};

// The limit of the float range serialised under `key`: any of the 18 ranges but "number_to_spawn".
const ParticleValueLimit& particle_value_limit(std::string_view key);

inline bool particle_value_allowed(const ParticleValueLimit& limit, float v) {
    return v >= limit.least && v <= limit.most;
}

// The allowed value nearest to `v`; a value that is not a number becomes the allowed value nearest to 0.
float clamp_particle_value(const ParticleValueLimit& limit, float v);

// Moves every value of the range to the nearest one it may take. The max of a single range is unused and only
// has to be finite; it meets its limit once "single" is cleared and the range is clamped again.
void clamp_particle_range(const ParticleValueLimit& limit, Range<float>& range);
void clamp_particle_range(const ParticleValueLimit& limit, Range<glm::vec2>& range);
void clamp_particle_range(const ParticleValueLimit& limit, Range<glm::vec4>& range);
// The count within 1 to kMaxParticlesPerEmission, and a random range's max not below its min. The unused max
// of a single count keeps to as many either side of 0.
void clamp_particle_count(Range<int32_t>& count);

struct ParticleLimitBreach {
    std::string_view key; // the range at fault
    std::string message;  // begins with the key in double quotes
};

// The first range, in field order, that holds a value the game cannot use: a value that is not finite anywhere
// (the unused max of a single range too), a value in use outside its limit, a count outside 1 to
// kMaxParticlesPerEmission, or a random count whose max is below its min. Nothing when every range is sound.
std::optional<ParticleLimitBreach> find_particle_limit_breach(const ParticleSpawnSettings& settings);
