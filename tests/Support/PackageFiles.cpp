#include "PackageFiles.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "Common/Assets/AssetFields.h"
#include "Common/Assets/AssetLoader.h"
#include "Common/Assets/BinaryOutputSerialization.h"
#include "Common/Assets/TypeIterator.h"

namespace test_support {

namespace {

template <typename T, typename Keep>
void keep_only(AssetList<T>& list, Keep keep) {
    std::erase_if(list.m_assets, [&](const T& asset) { return !keep(asset); });
}

bool listed(std::span<const AssetName> names, AssetKind kind, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const AssetName& asset) { return asset.kind == kind && asset.name == name; });
}

} // namespace

AssetPackage built_package() {
    AssetLoadResult loaded = load_assets(PELLMAR_ASSETS_BIN);
    EXPECT_FALSE(loaded.failed) << loaded.message;
    return std::move(loaded.package);
}

void write_package_file(const AssetPackage& package, const std::filesystem::path& file) {
    BinaryOutputSerialization out;
    write_record(out, package);
    const std::vector<uint8_t> bytes = out.take();
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    ASSERT_TRUE(stream) << "cannot write " << file;
}

AssetPackage package_of_exactly(const AssetPackage& package, std::span<const AssetName> names) {
    AssetPackage out = package;
    keep_only(out.images, [&](const ImageAsset& a) { return listed(names, AssetKind::Image, a.metadata.name); });
    keep_only(out.fonts, [&](const FontAsset& a) { return listed(names, AssetKind::Font, a.metadata.name); });
    keep_only(out.multi_sprites,
              [&](const MultiSpriteAsset& a) { return listed(names, AssetKind::MultiSprite, a.metadata.name); });
    keep_only(out.particles,
              [&](const ParticleAsset& a) { return listed(names, AssetKind::Particle, a.metadata.name); });
    keep_only(out.sprites, [&](const SpriteAsset& a) {
        if (listed(names, AssetKind::Sprite, a.metadata.name)) {
            return true;
        }
        for (const MultiSpriteAsset& multi : out.multi_sprites.m_assets) {
            for (const MultiSpritePart& part : multi.data.sprites) {
                if (part.sprite == a.metadata.name) {
                    return true;
                }
            }
        }
        return false;
    });
    return out;
}

AssetPackage package_without(const AssetPackage& package, const AssetName& asset) {
    AssetPackage out = package;
    const auto other = [&](const auto& a) { return a.metadata.name != asset.name; };
    switch (asset.kind) {
    case AssetKind::Image:
        keep_only(out.images, other);
        break;
    case AssetKind::Font:
        keep_only(out.fonts, other);
        break;
    case AssetKind::Sprite:
        keep_only(out.sprites, other);
        break;
    case AssetKind::MultiSprite:
        keep_only(out.multi_sprites, other);
        break;
    case AssetKind::Particle:
        keep_only(out.particles, other);
        break;
    }
    return out;
}

} // namespace test_support
