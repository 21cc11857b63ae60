/*
 * Runs the game's own checks at three stages of a build. First the loader's rules on each built
 * asset, then the scene's start-up rules on the package converted to the game's records, then a
 * read-back of the written bytes. Each failure throws BuildError, naming the source file when one
 * can be found and otherwise the given directory or output path.
 */
#include "tools/asset_builder/PackageCheck.h"

#include <optional>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "Common/Assets/AssetFields.h"
#include "Common/Assets/AssetValidation.h"
#include "Common/Assets/BinaryInputSerialization.h"
#include "Common/Assets/TypeIterator.h"
#include "Game/Scenes/ChunkPoolFit.h"
#include "Game/Scenes/PlacedMultiSprites.h"
#include "tools/asset_builder/BuildError.h"

namespace asset_builder {

namespace fs = std::filesystem;

namespace {

// Stops at the first asset whose check fails, naming that asset's source.
template <typename T, typename Check>
void check_each(const std::vector<Built<T>>& list, Check check) {
    for (const Built<T>& asset : list) {
        if (const Result r = check(asset); r.failed) {
            throw BuildError(asset.source, fmt::format("the game would refuse it: {}", r.message));
        }
    }
}

// Source path of the first asset with that name, or nullptr when none has it.
template <typename T>
const fs::path* source_of(const std::vector<Built<T>>& list, std::string_view name) {
    for (const Built<T>& asset : list) {
        if (asset.metadata.name == name) {
            return &asset.source;
        }
    }
    return nullptr;
}

} // namespace

void check_loader_rules(const Package& package) {
    check_each(package.sprites, [](const SpriteAsset& sprite) { return validate_sprite(sprite); });
    // The loader carries multi-sprites as stored; the scene checks the ones it places (below).
    check_each(package.particles, [](const ParticleAsset& particle) { return validate_particle(particle); });
}

void check_scene_chunk_pool(const Package& package, const fs::path& source_dir) {
    const AssetPackage records = to_asset_package(package);
    // Unplaceable multi-sprites are reported before any chunk pool overflow is measured.
    if (const std::optional<UnplaceableMultiSprite> bad = find_unplaceable_multi_sprite(records)) {
        const fs::path* source = source_of(package.multi_sprites, bad->name);
        throw BuildError(source != nullptr ? *source : source_dir,
                         fmt::format("the game would refuse it: {}", bad->reason));
    }
    // An empty reason means the package fits the scene's pool.
    const ChunkPoolOverflow overflow = find_chunk_pool_overflow(records, scene_chunk_pool_slots());
    if (overflow.reason.empty()) {
        return;
    }
    // Blames the largest asset placed, looked up among multi-sprites or sprites as the overflow
    // reports.
    const fs::path* source = overflow.largest_is_multi_sprite ? source_of(package.multi_sprites, overflow.largest)
                                                              : source_of(package.sprites, overflow.largest);
    throw BuildError(source != nullptr ? *source : source_dir,
                     fmt::format("the game would refuse the package: {}", overflow.reason));
}

void check_written_package(const std::vector<uint8_t>& bytes, const fs::path& output) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), std::ios::binary);
    BinaryInputSerialization reader(in);
    AssetPackage read;
    read_record(reader, read);
    // A read error is reported ahead of validation, and validation runs only on a record that read
    // cleanly.
    Result result = reader.failed() ? Result::fail(reader.error()) : validate_assets(read);
    // Bytes left after a valid package also fail, because the game's reader would find them past
    // the last asset.
    if (!result.failed && reader.remaining() > 0) {
        result = Result::fail(fmt::format("{} bytes after the last asset", reader.remaining()));
    }
    if (result.failed) {
        throw BuildError(output, fmt::format("the game would refuse the package built: {}", result.message));
    }
}

} // namespace asset_builder
