#include "Common/Assets/ParticleLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>

#include "Common/Assets/AssetFields.h"

namespace {

constexpr float kHuge = std::numeric_limits<float>::max();

float* components(float& v) { return &v; }
float* components(glm::vec2& v) { return &v.x; }
float* components(glm::vec4& v) { return &v.x; }
const float* components(const float& v) { return &v; }
const float* components(const glm::vec2& v) { return &v.x; }
const float* components(const glm::vec4& v) { return &v.x; }

template <typename T>
constexpr size_t kComponentCount = sizeof(T) / sizeof(float);

float finite_value(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -kHuge, kHuge); }

template <typename T>
void clamp_range(Range<T>& range) {
    float* value = components(range.min_or_value);
    float* max = components(range.max);
    for (size_t i = 0; i < kComponentCount<T>; ++i) {
        value[i] = finite_value(value[i]);
        max[i] = finite_value(max[i]);
    }
}

// A value that is not finite is refused wherever it stands, the unused max of a single range too: it counts once
// "single" is cleared, and the designer's export would print it as "inf" or "nan", which no JSON reads back.
template <typename T>
std::optional<std::string> range_breach(std::string_view key, const Range<T>& range) {
    constexpr size_t n = kComponentCount<T>;
    constexpr std::string_view kAxes[4] = {".x", ".y", ".z", ".w"};
    const float* value = components(range.min_or_value);
    const float* max = components(range.max);
    for (size_t i = 0; i < n; ++i) {
        const std::string_view axis = n == 1 ? std::string_view() : kAxes[i];
        if (!std::isfinite(value[i])) {
            return fmt::format("\"{}\" is not finite (min_or_value{} is {})", key, axis, value[i]);
        }
        if (!std::isfinite(max[i])) {
            return fmt::format("\"{}\" is not finite (max{} is {})", key, axis, max[i]);
        }
    }
    return std::nullopt;
}

// Every particle of an emission takes its draws and its write in the same frame, so the count in use is held to
// kMaxParticlesPerEmission. A count below 1 emits nothing, and a random range's draw is made in 64 bits whatever
// its bounds (reversed, or as far apart as INT32_MIN and kMaxParticlesPerEmission), so neither is refused. The
// max of a single count is never read.
std::optional<std::string> range_breach(std::string_view key, const Range<int32_t>& count) {
    if (count.min_or_value > kMaxParticlesPerEmission) {
        return fmt::format("\"{}\" is out of range: must be at most {} (min_or_value is {})", key,
                           kMaxParticlesPerEmission, count.min_or_value);
    }
    if (!count.single && count.max > kMaxParticlesPerEmission) {
        return fmt::format("\"{}\" is out of range: must be at most {} (max is {})", key, kMaxParticlesPerEmission,
                           count.max);
    }
    return std::nullopt;
}

} // namespace

void clamp_particle_range(Range<float>& range) { clamp_range(range); }
void clamp_particle_range(Range<glm::vec2>& range) { clamp_range(range); }
void clamp_particle_range(Range<glm::vec4>& range) { clamp_range(range); }

void clamp_particle_count(Range<int32_t>& count) {
    count.min_or_value = std::min(count.min_or_value, kMaxParticlesPerEmission);
    if (!count.single) {
        count.max = std::min(count.max, kMaxParticlesPerEmission);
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
