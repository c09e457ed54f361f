// The own origin answering for the launch page: the asset lookup (Brotli inflation of the page,
// fresh nonces, the content security policy with the page's hashes) and the response the engine
// gets. This runs once per launch, on the task pool, while the window waits for its first page.
// Target: under 100 us for the launch page with its policy header.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "assets/asset_service.h"
#include "build_settings.h"
#include "launcher/descriptor.h"

namespace {

namespace assets = orvane::assets;

constexpr const char* kTarget = "target < 100 us";
constexpr std::string_view kOwnOrigin = "orvane://localhost";

const assets::AssetTables kTables{assets::kAssetTable, assets::kPageHashTable};

const orvane::assets::ContentSecurityPolicy& policy() {
  static const orvane::assets::ContentSecurityPolicy kPolicy =
      orvane::content_security_policy(orvane::kGameHost);
  return kPolicy;
}

std::uint64_t counting_nonce() {
  static std::uint64_t next = 1;
  return next++;
}

// As the client does it: the path from the address, the lookup with nonces from the kernel.
void BM_LaunchPageLookup(benchmark::State& state) {
  for (auto _ : state) {
    const std::string path = assets::request_path("orvane://localhost/", kOwnOrigin);
    assets::Lookup found = assets::lookup(kTables, path, policy(), assets::random_nonce);
    if (!found.asset || !found.asset->policy) {
      state.SkipWithError("the launch page was not found with its policy");
      return;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(kTarget);
}
BENCHMARK(BM_LaunchPageLookup)->Unit(benchmark::kMicrosecond);

// The same, and the response: status, headers, body.
void BM_LaunchPageLookupAndRespond(benchmark::State& state) {
  const auto start = orvane::url::parse("https://" + std::string(orvane::kGameHost) +
                                        "/launcher.php?client=native");
  if (!start) {
    state.SkipWithError("the game address did not parse");
    return;
  }
  const std::string window_origin = assets::window_origin(*start);
  for (auto _ : state) {
    const std::string path = assets::request_path("orvane://localhost/", kOwnOrigin);
    assets::Lookup found = assets::lookup(kTables, path, policy(), assets::random_nonce);
    auto response = assets::respond(std::move(found), window_origin);
    benchmark::DoNotOptimize(response);
  }
  state.SetLabel(kTarget);
}
BENCHMARK(BM_LaunchPageLookupAndRespond)->Unit(benchmark::kMicrosecond);

// Without the kernel's random source: what the lookup itself costs.
void BM_LaunchPageLookupCountingNonces(benchmark::State& state) {
  for (auto _ : state) {
    assets::Lookup found = assets::lookup(kTables, "/", policy(), counting_nonce);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_LaunchPageLookupCountingNonces)->Unit(benchmark::kMicrosecond);

// Brotli inflation of the launch page alone.
void BM_LaunchPageInflate(benchmark::State& state) {
  const assets::StoredAsset* page = nullptr;
  for (const auto& asset : assets::kAssetTable) {
    if (asset.key == "/index.html") page = &asset;
  }
  if (page == nullptr) {
    state.SkipWithError("no /index.html in the asset table");
    return;
  }
  std::size_t size = 0;
  for (auto _ : state) {
    auto text = assets::decompress(page->brotli);
    size = text ? text->size() : 0;
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_LaunchPageInflate)->Unit(benchmark::kMicrosecond);

// An asset without a policy: the emblem.
void BM_EmblemLookup(benchmark::State& state) {
  for (auto _ : state) {
    assets::Lookup found = assets::lookup(kTables, "/icon.svg", policy(), assets::random_nonce);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_EmblemLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
