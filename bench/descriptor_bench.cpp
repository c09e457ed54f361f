// Building the application descriptor, which the client does once before its window exists:
// everything it costs is start-up time. The full build is timed as the client runs it (on a
// thread of its own with an 8 MiB stack, joined at once) and on the calling thread, and its two
// heavy parts alone: the access policy with its compiled patterns, and the permission catalogue.
// Target: under 1 ms for the whole.

#include <benchmark/benchmark.h>

#include <pthread.h>

#include <optional>

#include "build_settings.h"
#include "launcher/descriptor.h"
#include "page_bridge/access_policy.h"
#include "page_bridge/permission_catalogue.h"

namespace {

constexpr const char* kTarget = "target < 1 ms";

void BM_BuildDescriptor(benchmark::State& state) {
  for (auto _ : state) {
    auto descriptor = orvane::build_descriptor(orvane::kGameHost);
    if (!descriptor) {
      state.SkipWithError("the descriptor did not build");
      return;
    }
    benchmark::DoNotOptimize(descriptor);
  }
  state.SetLabel(kTarget);
}
BENCHMARK(BM_BuildDescriptor)->Unit(benchmark::kMicrosecond);

// What start-up pays: a thread with an 8 MiB stack is created, builds it, and is joined.
void BM_BuildDescriptorOnOwnThread(benchmark::State& state) {
  struct Job {
    std::optional<orvane::ClientDescriptor> descriptor;
  };
  for (auto _ : state) {
    Job job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
    pthread_t thread{};
    const int status = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
          auto* job = static_cast<Job*>(data);
          if (auto built = orvane::build_descriptor(orvane::kGameHost)) {
            job->descriptor = std::move(*built);
          }
          return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (status != 0) {
      state.SkipWithError("pthread_create failed");
      return;
    }
    pthread_join(thread, nullptr);
    if (!job.descriptor) {
      state.SkipWithError("the descriptor did not build");
      return;
    }
    benchmark::DoNotOptimize(job.descriptor);
  }
  state.SetLabel(kTarget);
}
// Wall time: the work is done on the other thread, which the CPU column would not see.
BENCHMARK(BM_BuildDescriptorOnOwnThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ResolveAccessPolicy(benchmark::State& state) {
  for (auto _ : state) {
    auto policy = orvane::bridge::resolve_access_policy(orvane::kGameHost);
    if (!policy) {
      state.SkipWithError("the access policy did not resolve");
      return;
    }
    benchmark::DoNotOptimize(policy);
  }
}
BENCHMARK(BM_ResolveAccessPolicy)->Unit(benchmark::kMicrosecond);

void BM_PermissionCatalogue(benchmark::State& state) {
  for (auto _ : state) {
    auto catalogue = orvane::bridge::build_permission_catalogue();
    benchmark::DoNotOptimize(catalogue);
  }
}
BENCHMARK(BM_PermissionCatalogue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
