/*
 * Reads a particle source, one JSON object of named ranges, into ParticleSpawnSettings. Each key
 * selects one field. A value is either a bare number or vector, which makes a single value, or an
 * object with "single", "min_or_value" and "max". Keys starting with '_' are skipped and any other
 * unknown key fails. After all fields are read, the shared particle limits are checked, and a
 * breach is reported at the line of the key it concerns.
 */
#include "tools/asset_builder/ParticleSource.h"

#include "tools/asset_builder/BuildError.h"
#include "tools/asset_builder/Json.h"

#include "Common/Assets/ParticleLimits.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <map>
#include <optional>

namespace asset_builder {

namespace {

struct Reader {
    const std::filesystem::path& file;

    [[noreturn]] void fail(const JsonValue& v, const std::string& message) const {
        throw BuildError(file, v.line, message);
    }

    // Separates a non-number from a number too large for a float, so each gets its own message.
    float number(const JsonValue& v, std::string_view key) const {
        if (!v.is_number())
            fail(v, fmt::format("\"{}\": expected a number, found {}", key, json_kind_name(v.kind)));
        if (!v.is_float())
            fail(v, fmt::format("\"{}\": the value {} is not finite as a 32-bit float", key, v.number));
        return static_cast<float>(v.number);
    }

    void read(const JsonValue& v, std::string_view key, float& out) const { out = number(v, key); }

    // Read from the JSON's double, which holds every 32-bit integer exactly (a float would round those past
    // 2^24). The package stores the count as a 32-bit integer, so one outside them has nowhere to go.
    void read(const JsonValue& v, std::string_view key, int32_t& out) const {
        if (!v.is_number())
            fail(v, fmt::format("\"{}\": expected a number, found {}", key, json_kind_name(v.kind)));
        constexpr double kLeast = std::numeric_limits<int32_t>::min();
        constexpr double kMost = std::numeric_limits<int32_t>::max();
        // The negated range test fails for anything outside int32; a fractional value also fails.
        // For example, 3.5 and 2147483648 are both rejected.
        if (!(v.number >= kLeast && v.number <= kMost) || v.number != std::floor(v.number))
            fail(v, fmt::format("\"{}\": expected a whole number from {} to {}", key, kLeast, kMost));
        out = static_cast<int32_t>(v.number);
    }

    // Needs an array of exactly n entries, each read through number with the same key for its
    // errors.
    void components(const JsonValue& v, std::string_view key, float* out, size_t n) const {
        if (v.kind != JsonValue::Kind::Array || v.array.size() != n)
            fail(v, fmt::format("\"{}\": expected an array of {} numbers", key, n));
        for (size_t i = 0; i < n; ++i)
            out[i] = number(v.array[i], key);
    }
    // Writes x then y through the address of out.x.
    void read(const JsonValue& v, std::string_view key, glm::vec2& out) const { components(v, key, &out.x, 2); }
    void read(const JsonValue& v, std::string_view key, glm::vec4& out) const {
        float c[4];
        components(v, key, c, 4);
        out = {c[0], c[1], c[2], c[3]};
    }

    // A non-object value is a single value of the field's type. An object may hold only single,
    // min_or_value and max; here even '_' keys are rejected.
    template <typename T>
    void range(const JsonValue& v, std::string_view key, Range<T>& out) const {
        if (v.kind != JsonValue::Kind::Object) {
            out.single = true;
            read(v, key, out.min_or_value);
            return;
        }
        for (const auto& [name, member] : v.object)
            if (name != "single" && name != "min_or_value" && name != "max")
                fail(member, fmt::format("\"{}\": unknown member \"{}\" (single, min_or_value, max)", key, name));
        const JsonValue* single = v.find("single");
        const JsonValue* value = v.find("min_or_value");
        const JsonValue* max = v.find("max");
        if (!value)
            fail(v, fmt::format("\"{}\": \"min_or_value\" is missing", key));
        // "single" defaults to true. It may be a bool or a number, where any nonzero number counts
        // as true.
        out.single = true;
        if (single) {
            if (single->kind == JsonValue::Kind::Bool)
                out.single = single->boolean;
            else
                out.single = number(*single, key) != 0.0f;
        }
        read(*value, key, out.min_or_value);
        // "max" is read whenever present, even for a single range. A single range without it gets
        // T{}, while a random range without it fails.
        if (max)
            read(*max, key, out.max);
        else if (!out.single)
            fail(v, fmt::format("\"{}\": a random range needs \"max\"", key));
        else
            out.max = T{};
    }
};

} // namespace

ParticleSpawnSettings parse_particle(std::string_view text, const std::filesystem::path& file) {
    JsonValue root = parse_json(text, file);
    Reader r{file};
    if (root.kind != JsonValue::Kind::Object)
        r.fail(root, "a particle source is one JSON object");

    ParticleSpawnSettings s;
    // Maps each read key to its line, so a limit breach can point at the key that caused it. The
    // string_view keys point into root, which lives until this function returns.
    std::map<std::string_view, int> lines;
    for (const auto& [key, value] : root.object) {
        // '_' keys are skipped before they are recorded, so they never receive a line.
        if (!key.empty() && key[0] == '_')
            continue;
        lines[key] = value.line;
        if (key == "position")
            r.range(value, key, s.position);
        else if (key == "z")
            r.range(value, key, s.z);
        else if (key == "angle")
            r.range(value, key, s.angle);
        else if (key == "angle_xy")
            r.range(value, key, s.angle_xy);
        else if (key == "velocity")
            r.range(value, key, s.velocity);
        else if (key == "velocity_z")
            r.range(value, key, s.velocity_z);
        else if (key == "damping")
            r.range(value, key, s.damping);
        else if (key == "angular_velocity")
            r.range(value, key, s.angular_velocity);
        else if (key == "angular_velocity_xy")
            r.range(value, key, s.angular_velocity_xy);
        else if (key == "angular_damping")
            r.range(value, key, s.angular_damping);
        else if (key == "life")
            r.range(value, key, s.life);
        else if (key == "initial_scale")
            r.range(value, key, s.initial_scale);
        else if (key == "final_scale")
            r.range(value, key, s.final_scale);
        else if (key == "factor_scale")
            r.range(value, key, s.factor_scale);
        else if (key == "initial_color")
            r.range(value, key, s.initial_color);
        else if (key == "final_color")
            r.range(value, key, s.final_color);
        else if (key == "factor_color")
            r.range(value, key, s.factor_color);
        else if (key == "number_to_spawn")
            r.range(value, key, s.number_to_spawn);
        else
            r.fail(value, fmt::format("unknown range \"{}\"", key));
    }

    // The loader and the particle designer hold definitions to the same limits.
    if (std::optional<ParticleLimitBreach> breach = find_particle_limit_breach(s)) {
        const auto line = lines.find(breach->key);
        throw BuildError(file, line == lines.end() ? 0 : line->second, breach->message);
    }
    return s;
}

} // namespace asset_builder
