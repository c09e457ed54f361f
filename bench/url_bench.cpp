// URL parsing speed over the web-platform-tests URL data (url/urltestdata.json): every input of
// the file, against its base when it has one, once per iteration. The file is found through
// $ORVANE_TESTDATA or, failing that, the folder configured at build time. Time per URL is the
// inverse of items_per_second, also shown as the `per_url` counter.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "url/url.h"

namespace {

namespace url = orvane::url;

struct Row {
  std::string input;
  std::optional<std::string> base;
};

std::filesystem::path testdata_dir() {
  if (const char* env = std::getenv("ORVANE_TESTDATA"); env != nullptr && *env != '\0') {
    return env;
  }
  return ORVANE_TESTDATA_DIR;
}

// The rows of urltestdata.json, or an error text.
struct Data {
  std::vector<Row> rows;
  std::string error;
};

const Data& data() {
  static const Data kData = [] {
    Data out;
    const std::filesystem::path path = testdata_dir() / "url" / "urltestdata.json";
    std::ifstream in(path);
    if (!in) {
      out.error = "cannot read " + path.string() + " (set ORVANE_TESTDATA)";
      return out;
    }
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!json.is_array()) {
      out.error = path.string() + " is not a JSON array";
      return out;
    }
    for (const auto& item : json) {
      if (!item.is_object()) continue;  // a comment
      Row row{item.at("input").get<std::string>(), std::nullopt};
      if (item.contains("base") && item.at("base").is_string()) {
        row.base = item.at("base").get<std::string>();
      }
      out.rows.push_back(std::move(row));
    }
    return out;
  }();
  return kData;
}

void report(benchmark::State& state, std::size_t urls) {
  const auto total =
      static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(urls);
  state.SetItemsProcessed(total);
  state.counters["urls"] = static_cast<double>(urls);
  state.counters["per_url"] =
      benchmark::Counter(static_cast<double>(urls), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// What `new URL(input, base)` costs: the base is parsed from text for every row that has one.
void BM_ParseWithBaseText(benchmark::State& state) {
  const Data& d = data();
  if (!d.error.empty()) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  for (auto _ : state) {
    for (const Row& row : d.rows) {
      if (row.base) {
        auto parsed = url::parse(row.input, *row.base);
        benchmark::DoNotOptimize(parsed);
      } else {
        auto parsed = url::parse(row.input);
        benchmark::DoNotOptimize(parsed);
      }
    }
  }
  report(state, d.rows.size());
}
BENCHMARK(BM_ParseWithBaseText);

// The input alone: bases are parsed once, before timing.
void BM_ParseWithParsedBase(benchmark::State& state) {
  const Data& d = data();
  if (!d.error.empty()) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  std::vector<std::optional<url::Url>> bases;
  bases.reserve(d.rows.size());
  for (const Row& row : d.rows) {
    std::optional<url::Url> base;
    if (row.base) {
      if (auto parsed = url::parse(*row.base)) base = std::move(*parsed);
    }
    bases.push_back(std::move(base));
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
      auto parsed = url::parse(d.rows[i].input, bases[i] ? &*bases[i] : nullptr);
      benchmark::DoNotOptimize(parsed);
    }
  }
  report(state, d.rows.size());
}
BENCHMARK(BM_ParseWithParsedBase);

// Parse and serialise back, as the navigation policy does with every request it judges.
void BM_ParseAndHref(benchmark::State& state) {
  const Data& d = data();
  if (!d.error.empty()) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  for (auto _ : state) {
    for (const Row& row : d.rows) {
      if (row.base) continue;
      if (auto parsed = url::parse(row.input)) {
        std::string href = parsed->href();
        benchmark::DoNotOptimize(href);
      }
    }
  }
  std::size_t without_base = 0;
  for (const Row& row : d.rows) without_base += row.base ? 0 : 1;
  report(state, without_base);
}
BENCHMARK(BM_ParseAndHref);

}  // namespace

BENCHMARK_MAIN();
