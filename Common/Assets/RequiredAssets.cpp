/*
 * Checks a package against a list of asset names by kind. Each kind is looked up by name in its
 * own table of the package, and require_assets reports the first missing name through the same
 * failure call a lookup uses.
 */
#include "Common/Assets/RequiredAssets.h"

std::string_view asset_kind_name(AssetKind kind) {
    switch (kind) {
    case AssetKind::Image:
        return AssetPackage::kind_name<ImageAsset>();
    case AssetKind::Font:
        return AssetPackage::kind_name<FontAsset>();
    case AssetKind::Sprite:
        return AssetPackage::kind_name<SpriteAsset>();
    case AssetKind::MultiSprite:
        return AssetPackage::kind_name<MultiSpriteAsset>();
    case AssetKind::Particle:
        return AssetPackage::kind_name<ParticleAsset>();
    }
    // Reached only for a value outside the five enumerators.
    return "asset";
}

bool package_has(const AssetPackage& package, const AssetName& asset) {
    switch (asset.kind) {
    case AssetKind::Image:
        return package.images.find_by_name(asset.name) != nullptr;
    case AssetKind::Font:
        return package.fonts.find_by_name(asset.name) != nullptr;
    case AssetKind::Sprite:
        return package.sprites.find_by_name(asset.name) != nullptr;
    case AssetKind::MultiSprite:
        return package.multi_sprites.find_by_name(asset.name) != nullptr;
    case AssetKind::Particle:
        return package.particles.find_by_name(asset.name) != nullptr;
    }
    // A kind outside the enum counts as missing.
    return false;
}

const AssetName* first_missing_asset(const AssetPackage& package, std::span<const AssetName> names) {
    for (const AssetName& asset : names) {
        if (!package_has(package, asset)) {
            // Points into the caller's span, so it stays valid only as long as that storage does.
            return &asset;
        }
    }
    return nullptr;
}

void require_assets(const AssetPackage& package, std::span<const AssetName> names) {
    if (const AssetName* missing = first_missing_asset(package, names)) {
        asset_lookup_failed(asset_kind_name(missing->kind), missing->name, "GetByName: No asset found");
    }
}
