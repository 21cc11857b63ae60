#pragma once
// Names a user of the package looks up during its life, checked all at once when the package is taken on, so
// that a package lacking one is refused as a whole instead of failing at the first lookup of it.

#include <cstdint>
#include <span>
#include <string_view>

#include "Common/Assets/AssetPackage.h"

enum class AssetKind : uint8_t { Image, Font, Sprite, MultiSprite, Particle };

struct AssetName {
    AssetKind kind;
    std::string_view name;
};

// "image", "sprite", ... as the lookups name the kinds.
std::string_view asset_kind_name(AssetKind kind);

bool package_has(const AssetPackage& package, const AssetName& asset);

// The first of `names` that the package lacks, or null.
const AssetName* first_missing_asset(const AssetPackage& package, std::span<const AssetName> names);

// Logs and throws MissingAssetError for the first of `names` the package lacks, as a lookup of it would.
void require_assets(const AssetPackage& package, std::span<const AssetName> names);
