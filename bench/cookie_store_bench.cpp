// The cookie store check that runs on every start, on a store of 5,000 cookies: with the file in
// the page cache (a warm start) and dropped from it (the first start after boot, as far as one
// file can be dropped). The "steps" counter is the fewest SQLite steps the check needs, against
// the budget it is allowed.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/cookie_database.h"
#include "shell/sqlite_check.h"

namespace {

namespace fs = std::filesystem;
using orvane::shell::StoredCookie;

constexpr int kCookies = 5000;

class Store {
 public:
  Store() {
    std::string pattern = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
    directory_ = ::mkdtemp(pattern.data());
    path_ = directory_ / "cookies.sqlite";
    std::vector<StoredCookie> cookies;
    for (int i = 0; i < kCookies; ++i) {
      cookies.push_back({"cookie_" + std::to_string(i), std::string(100, 'v'),
                         "host" + std::to_string(i % 200) + ".orvane.test", "/", 4102444800, true,
                         i % 2 == 0, 1});
    }
    std::ofstream{path_};
    (void)orvane::shell::write_cookie_database(path_, cookies);
  }
  ~Store() { fs::remove_all(directory_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path directory_;
  fs::path path_;
};

const Store& store() {
  static const Store kStore;
  return kStore;
}

void drop_from_page_cache(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

long fewest_steps(const fs::path& path) {
  long low = 0, high = orvane::shell::kStoreCheckBudget;
  while (high - low > 1000) {
    const long middle = (low + high) / 2;
    const bool enough = orvane::shell::check_sqlite_store(path, middle).health ==
                        orvane::shell::StoreHealth::Usable;
    (enough ? high : low) = middle;
  }
  return high;
}

void BM_StoreCheckWarm(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvane::shell::check_sqlite_store(store().path()));
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(store().path()));
  state.counters["steps"] = static_cast<double>(fewest_steps(store().path()));
  state.counters["budget"] = static_cast<double>(orvane::shell::kStoreCheckBudget);
}
BENCHMARK(BM_StoreCheckWarm)->Unit(benchmark::kMillisecond);

void BM_StoreCheckCold(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    drop_from_page_cache(store().path());
    state.ResumeTiming();
    benchmark::DoNotOptimize(orvane::shell::check_sqlite_store(store().path()));
  }
}
BENCHMARK(BM_StoreCheckCold)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
