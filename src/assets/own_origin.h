#pragma once

#include <string>

#include "assets/asset_service.h"
#include "shell/app.h"

namespace orvane::assets {

// Serves `tables` (by default the built-in assets) at the own origin, HTML pages under `policy`
// (the descriptor's). `window_origin` is the origin of the main window's start address, sent
// back in Access-Control-Allow-Origin.
void install_own_origin(shell::AppBuilder& builder, std::string window_origin,
                        ContentSecurityPolicy policy,
                        AssetTables tables = AssetTables{kAssetTable, kPageHashTable});

}  // namespace orvane::assets
