#include "Common/Assets/ParticleLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>

#include "Common/Assets/AssetFields.h"
#include "Engine/Assert.h"

namespace {

constexpr float kHuge = std::numeric_limits<float>::max();
// "Above 0" is any positive float. A bound must come back as itself from the six digits the designer exports:
// the smallest normal float would come back as a smaller one, and be refused.
constexpr float kLeastPositive = std::numeric_limits<float>::denorm_min();

constexpr ParticleValueLimit kFinite{-kHuge, kHuge, ""};
constexpr ParticleValueLimit kNotNegative{0.0f, kHuge, "must be 0 or more"};
constexpr ParticleValueLimit kExponent{kLeastPositive, kHuge, "must be above 0"};
constexpr ParticleValueLimit kColour{0.0f, 1.0f, "every channel must be within 0 to 1"};

struct KeyLimit {
    std::string_view key;
    ParticleValueLimit limit;
};

constexpr KeyLimit kLimits[] = {
    {"position", kFinite},
    {"z", kFinite},
    {"angle", kFinite},
    {"angle_xy", kFinite},
    {"velocity", kFinite},
    {"velocity_z", kFinite},
    {"damping", kNotNegative},
    {"angular_velocity", kFinite},
    {"angular_velocity_xy", kFinite},
    {"angular_damping", kNotNegative},
    {"life", {kLeastPositive, kHuge, "must be above 0 seconds"}},
    {"initial_scale", kNotNegative},
    {"final_scale", kNotNegative},
    {"factor_scale", kExponent},
    {"initial_color", kColour},
    {"final_color", kColour},
    {"factor_color", kExponent},
};

float* components(float& v) { return &v; }
float* components(glm::vec2& v) { return &v.x; }
float* components(glm::vec4& v) { return &v.x; }
const float* components(const float& v) { return &v; }
const float* components(const glm::vec2& v) { return &v.x; }
const float* components(const glm::vec4& v) { return &v.x; }

template <typename T>
constexpr size_t kComponentCount = sizeof(T) / sizeof(float);

template <typename T>
void clamp_range(const ParticleValueLimit& limit, Range<T>& range) {
    float* value = components(range.min_or_value);
    float* max = components(range.max);
    for (size_t i = 0; i < kComponentCount<T>; ++i) {
        value[i] = clamp_particle_value(limit, value[i]);
        max[i] = clamp_particle_value(range.single ? kFinite : limit, max[i]);
    }
}

// The breach of one component, if any; `part` and `axis` say which value it is.
std::optional<std::string> breach_of(std::string_view key, const ParticleValueLimit& limit, bool used, float v,
                                     std::string_view part, std::string_view axis) {
    if (!std::isfinite(v)) {
        return fmt::format("\"{}\" is not finite ({}{} is {})", key, part, axis, v);
    }
    if (used && !particle_value_allowed(limit, v)) {
        return fmt::format("\"{}\" is out of range: {} ({}{} is {})", key, limit.rule, part, axis, v);
    }
    return std::nullopt;
}

template <typename T>
std::optional<std::string> range_breach(std::string_view key, const Range<T>& range) {
    const ParticleValueLimit& limit = particle_value_limit(key);
    constexpr size_t n = kComponentCount<T>;
    constexpr std::string_view kAxes[4] = {".x", ".y", ".z", ".w"};
    const float* value = components(range.min_or_value);
    const float* max = components(range.max);
    for (size_t i = 0; i < n; ++i) {
        const std::string_view axis = n == 1 ? std::string_view() : kAxes[i];
        if (auto breach = breach_of(key, limit, true, value[i], "min_or_value", axis)) {
            return breach;
        }
        if (auto breach = breach_of(key, limit, !range.single, max[i], "max", axis)) {
            return breach;
        }
    }
    return std::nullopt;
}

std::optional<std::string> range_breach(std::string_view key, const Range<int32_t>& count) {
    const auto outside = [](int32_t n) { return n < 1 || n > kMaxParticlesPerEmission; };
    if (outside(count.min_or_value) || (!count.single && outside(count.max))) {
        const bool first = outside(count.min_or_value);
        return fmt::format("\"{}\" is out of range: must be 1 to {} ({} is {})", key, kMaxParticlesPerEmission,
                           first ? "min_or_value" : "max", first ? count.min_or_value : count.max);
    }
    if (!count.single && count.max < count.min_or_value) {
        return fmt::format("\"{}\": \"max\" is below \"min_or_value\" ({} < {})", key, count.max, count.min_or_value);
    }
    return std::nullopt;
}

} // namespace

const ParticleValueLimit& particle_value_limit(std::string_view key) {
    for (const KeyLimit& entry : kLimits) {
        if (entry.key == key) {
            return entry.limit;
        }
    }
    PELLMAR_ASSERT(false, "not the key of a float particle range");
    return kFinite;
}

float clamp_particle_value(const ParticleValueLimit& limit, float v) {
    return std::clamp(std::isnan(v) ? 0.0f : v, limit.least, limit.most);
}

void clamp_particle_range(const ParticleValueLimit& limit, Range<float>& range) { clamp_range(limit, range); }
void clamp_particle_range(const ParticleValueLimit& limit, Range<glm::vec2>& range) { clamp_range(limit, range); }
void clamp_particle_range(const ParticleValueLimit& limit, Range<glm::vec4>& range) { clamp_range(limit, range); }

void clamp_particle_count(Range<int32_t>& count) {
    count.min_or_value = std::clamp(count.min_or_value, 1, kMaxParticlesPerEmission);
    if (count.single) {
        count.max = std::clamp(count.max, -kMaxParticlesPerEmission, kMaxParticlesPerEmission);
    } else {
        count.max = std::clamp(count.max, count.min_or_value, kMaxParticlesPerEmission);
    }
}

std::optional<ParticleLimitBreach> find_particle_limit_breach(const ParticleSpawnSettings& settings) {
    std::optional<ParticleLimitBreach> found;
    const auto check = [&](const auto& field) {
        if (auto message = range_breach(field.name, settings.*field.member)) {
            found = ParticleLimitBreach{field.name, std::move(*message)};
        }
        return found.has_value();
    };
    // In field order; the walk ends at the first breach.
    std::apply([&](const auto&... field) { (void)(check(field) || ...); }, FieldTable<ParticleSpawnSettings>::fields);
    return found;
}
