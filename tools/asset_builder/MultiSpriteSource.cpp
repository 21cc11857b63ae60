/*
 * Reads a multi-sprite source, one JSON object with "instances" and optional "joints", into a
 * MultiSprite. Each instance names a sprite through the SpriteLookup. Instances of the same sprite
 * share one MultiSpritePart, whose attachment points are that sprite's joint1 to joint4 cores.
 * Joints are read after all instances, because each one indexes two instances and resolves a cell
 * type to an attachment point on each instance's part. It then measures the world gap between the
 * two anchors. Every error throws BuildError with the file and the line of the JSON value at
 * fault.
 */
#include "tools/asset_builder/MultiSpriteSource.h"

#include "Common/Assets/AssetValidation.h"
#include "tools/asset_builder/BuildError.h"
#include "tools/asset_builder/Json.h"
#include "tools/asset_builder/SpriteBuild.h"
#include "tools/asset_builder/TextGrid.h"

#include <cmath>
#include <fmt/format.h>

namespace asset_builder {

namespace {

// Error helpers bound to one source file. Each throws BuildError at the line of the value it was
// given.
struct Reader {
    const std::filesystem::path& file;

    [[noreturn]] void fail(const JsonValue& v, const std::string& message) const {
        throw BuildError(file, v.line, message);
    }
    // A missing key is reported at the enclosing object's line; a wrong kind is reported at the
    // member's own line.
    const JsonValue& member(const JsonValue& object, std::string_view key, JsonValue::Kind kind) const {
        const JsonValue* v = object.find(key);
        if (!v)
            fail(object, fmt::format("\"{}\" is missing", key));
        if (v->kind != kind)
            fail(*v, fmt::format("\"{}\" must be {}", key, json_kind_name(kind)));
        return *v;
    }
    float number(const JsonValue& v, std::string_view what) const {
        if (!v.is_float())
            fail(v, fmt::format("{} must be a number finite as a 32-bit float", what));
        return static_cast<float>(v.number);
    }
    // Accepts a whole number from 0 to count - 1. With count 3, the values 0, 1 and 2 pass, while
    // 1.5 and 3 fail.
    int index(const JsonValue& v, std::string_view what, size_t count) const {
        float f = number(v, what);
        if (f != std::floor(f) || f < 0 || f >= static_cast<float>(count))
            fail(v, fmt::format("{} must be an instance index 0 to {}", what, static_cast<int>(count) - 1));
        return static_cast<int>(f);
    }
    // Members whose key starts with '_' are skipped. Any other key outside `keys` fails at its
    // value's line.
    void only(const JsonValue& object, std::initializer_list<std::string_view> keys) const {
        for (const auto& [name, value] : object.object) {
            if (!name.empty() && name[0] == '_')
                continue;
            bool known = false;
            for (auto k : keys)
                known = known || name == k;
            if (!known)
                fail(value, fmt::format("unknown member \"{}\"", name));
        }
    }
};

// `r` is in cells from the sprite's corner. It becomes an offset from the centre in world units,
// is rotated by the instance's angle (radians, via std::cos and std::sin), and is added to the
// position. For a 64-cell-wide sprite, r.x = 48 gives (48 - 32) / 32 = 0.5 unit before rotation.
glm::vec2 anchor_world(const MultiSpriteInstance& instance, const SpriteAsset& sprite, glm::vec2 r) {
    // One chunk is one world unit, so a cell is 1/32 unit from the sprite's centre.
    const float lx = (r.x - sprite.cellCount.x * 0.5f) / kSpriteChunkSize;
    const float ly = (r.y - sprite.cellCount.y * 0.5f) / kSpriteChunkSize;
    const float c = std::cos(instance.angle), s = std::sin(instance.angle);
    return {instance.position.x + c * lx - s * ly, instance.position.y + s * lx + c * ly};
}

} // namespace

MultiSprite parse_multi_sprite(std::string_view text, const std::filesystem::path& file, const SpriteLookup& sprites) {
    JsonValue root = parse_json(text, file);
    Reader r{file};
    if (root.kind != JsonValue::Kind::Object)
        r.fail(root, "a multi-sprite source is one JSON object");
    r.only(root, {"instances", "joints"});

    MultiSprite multi;
    // Runs parallel to multi.sprites: entry i is the SpriteAsset of part i, kept for anchor_world
    // when joints are read.
    std::vector<const SpriteAsset*> part_sprites;

    const JsonValue& instances = r.member(root, "instances", JsonValue::Kind::Array);
    if (instances.array.empty())
        r.fail(instances, "\"instances\" is empty");
    // The count is checked before any instance is read, so an oversized list fails at the
    // "instances" line.
    if (const Result count = validate_multi_sprite_instance_count(instances.array.size()); count.failed)
        r.fail(instances, fmt::format("\"instances\": {}", count.message));
    for (const JsonValue& v : instances.array) {
        if (v.kind != JsonValue::Kind::Object)
            r.fail(v, "an instance must be an object");
        r.only(v, {"sprite", "position", "angle", "type"});
        const std::string& name = r.member(v, "sprite", JsonValue::Kind::String).string;
        const SpriteAsset* sprite = sprites(name);
        if (!sprite)
            r.fail(v, fmt::format("sprite \"{}\" is not among the sources", name));

        MultiSpriteInstance instance;
        // -1 means no part yet. The scan looks for an existing part with this sprite name so that
        // instances of one sprite share a part index.
        instance.sprite = -1;
        for (size_t p = 0; p < multi.sprites.size(); ++p)
            if (multi.sprites[p].sprite == name)
                instance.sprite = static_cast<int32_t>(p);
        if (instance.sprite < 0) {
            MultiSpritePart part;
            part.sprite = name;
            // Attachment points follow the order of the sprite's cores. Only joint1 to joint4
            // cores are kept, each with its type and gridPointOffset.
            for (const SpriteCoreData& core : sprite->cores)
                if (core.type >= kJoint1 && core.type <= kJoint4)
                    part.attachment_points.push_back({static_cast<int32_t>(core.type), core.gridPointOffset});
            // A new part takes the next index, and part_sprites gets the matching pointer so the
            // two stay the same length.
            instance.sprite = static_cast<int32_t>(multi.sprites.size());
            multi.sprites.push_back(std::move(part));
            part_sprites.push_back(sprite);
        }
        const JsonValue& position = r.member(v, "position", JsonValue::Kind::Array);
        if (position.array.size() != 2)
            r.fail(position, "\"position\" must be [x, y]");
        instance.position = {r.number(position.array[0], "position x"), r.number(position.array[1], "position y")};
        // "angle" is optional; without it the instance keeps MultiSpriteInstance's own value.
        if (const JsonValue* angle = v.find("angle"))
            instance.angle = r.number(*angle, "\"angle\"");
        // The game's rule for a placed instance.
        if (const Result place = validate_multi_sprite_place(instance.position, instance.angle); place.failed)
            r.fail(position, fmt::format("\"position\": {}", place.message));
        // Without "type" the instance keeps its default; any value other than the two strings
        // fails.
        if (const JsonValue* type = v.find("type")) {
            if (type->kind == JsonValue::Kind::String && type->string == "piece")
                instance.type = 0;
            else if (type->kind == JsonValue::Kind::String && type->string == "head")
                instance.type = 1;
            else
                r.fail(*type, "\"type\" must be \"piece\" or \"head\"");
        }
        multi.instances.push_back(instance);
    }

    // "joints" may be absent, which leaves multi.joints empty.
    if (const JsonValue* joints = root.find("joints")) {
        if (joints->kind != JsonValue::Kind::Array)
            r.fail(*joints, "\"joints\" must be an array");
        if (const Result count = validate_multi_sprite_joint_count(joints->array.size()); count.failed)
            r.fail(*joints, fmt::format("\"joints\": {}", count.message));
        for (const JsonValue& v : joints->array) {
            if (v.kind != JsonValue::Kind::Object)
                r.fail(v, "a joint must be an object");
            r.only(v, {"instances", "cell_types"});
            const JsonValue& ends = r.member(v, "instances", JsonValue::Kind::Array);
            const JsonValue& types = r.member(v, "cell_types", JsonValue::Kind::Array);
            if (ends.array.size() != 2 || types.array.size() != 2)
                r.fail(v, "a joint names two \"instances\" and two \"cell_types\"");
            int end[2], attachment[2];
            glm::vec2 world[2];
            for (int k = 0; k < 2; ++k) {
                // All instances are parsed by now, so any of them may be named, including ones
                // later in the file.
                end[k] = r.index(ends.array[k], "a joint's instance", multi.instances.size());
                const JsonValue& tv = types.array[k];
                // A non-string cell type becomes -1, which the range test below rejects.
                int type = tv.kind == JsonValue::Kind::String ? parse_cell_type(tv.string) : -1;
                if (type < kJoint1 || type > kJoint4)
                    r.fail(tv, "a joint's cell type must be joint1 to joint4");
                const MultiSpriteInstance& instance = multi.instances[end[k]];
                const MultiSpritePart& part = multi.sprites[instance.sprite];
                attachment[k] = -1;
                // If a part has several attachment points of the same type, the last one found is
                // used.
                for (size_t a = 0; a < part.attachment_points.size(); ++a)
                    if (part.attachment_points[a].cell_type == type)
                        attachment[k] = static_cast<int>(a);
                if (attachment[k] < 0)
                    r.fail(tv, fmt::format("instance {} (\"{}\") has no {} cells to attach to", end[k], part.sprite,
                                           cell_type_word(type)));
                world[k] =
                    anchor_world(instance, *part_sprites[instance.sprite], part.attachment_points[attachment[k]].r);
            }
            // Checked only after both ends are read, so a bad index or cell type is reported
            // first.
            if (end[0] == end[1])
                r.fail(v, "a joint joins an instance to itself");
            // Euclidean distance between the two anchors in world units; it must lie within
            // [kMinAnchorGap, kMaxAnchorGap].
            const float gap = std::hypot(world[1].x - world[0].x, world[1].y - world[0].y);
            if (gap < kMinAnchorGap || gap > kMaxAnchorGap)
                r.fail(v, fmt::format("the joined anchors are {:.3f} world units apart; place the instances so that "
                                      "they are {} to {} apart (the joint holds them 0.6 apart)",
                                      gap, kMinAnchorGap, kMaxAnchorGap));
            // A joint stores the two instance indices and, for each, the index into its part's
            // attachment points.
            multi.joints.push_back({end[0], end[1], attachment[0], attachment[1]});
        }
    }
    return multi;
}

} // namespace asset_builder
