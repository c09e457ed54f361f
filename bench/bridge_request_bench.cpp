// The native side of one bridge request, without the engine: decoding what the page sent and
// judging it against the client's access policy. The scheme route decodes the path and headers,
// compares the invoke key, then decodes the body; the message route decodes one JSON text and
// parses the page's address. Both end in the judgement. Target: under 10 us a request.
//
// The refused command is the one the page-side benchmark sends (tests/e2e/bench/): any command
// but "plugin:process|exit" is refused, and a refusal is what a page meets most often.

#include <benchmark/benchmark.h>

#include <string>

#include "build_settings.h"
#include "page_bridge/access_policy.h"
#include "page_bridge/invoke_key.h"
#include "page_bridge/request_decoding.h"

namespace {

namespace bridge = orvane::bridge;

constexpr const char* kTarget = "target < 10 us";
// 20 characters of Z85, the length of a real invoke key.
constexpr std::string_view kInvokeKey = "wrT8Jh{x!Qz4=Ab0c9&P";

const bridge::AccessPolicy& policy() {
  static const bridge::AccessPolicy kPolicy = [] {
    auto resolved = bridge::resolve_access_policy(orvane::kGameHost);
    return resolved ? std::move(*resolved) : bridge::AccessPolicy{};
  }();
  return kPolicy;
}

// The headers a fetch of the transport script carries when the engine hands it over.
orvane::shell::Headers scheme_headers() {
  const std::string origin = "https://" + std::string(orvane::kGameHost);
  return {{"Accept", "*/*"},
          {"Content-Type", "application/json"},
          {"Orvane-Callback", "3187245110"},
          {"Orvane-Error", "402115631"},
          {"Orvane-Invoke-Key", std::string(kInvokeKey)},
          {"Origin", origin},
          {"Referer", origin + "/launcher.php?client=native"},
          {"User-Agent",
           "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) "
           "Version/18.0 Safari/605.1.15"}};
}

// Decodes and judges one scheme request; returns false when it did not go as expected.
bool scheme_request(std::string_view path, const orvane::shell::Headers& headers,
                    const std::string& body, bool expect_admitted) {
  auto head = bridge::decode_scheme_head(path, headers);
  if (!head || !bridge::key_matches(head->invoke_key, kInvokeKey)) return false;
  auto decoded = bridge::decode_scheme_body(head->media_type, body);
  if (!decoded) return false;
  auto judgement =
      bridge::judge(policy(), bridge::JudgeInput{head->command, head->page, "main", "main"});
  benchmark::DoNotOptimize(decoded);
  benchmark::DoNotOptimize(judgement);
  return std::holds_alternative<bridge::Admitted>(judgement) == expect_admitted;
}

void BM_SchemeDecodeAndJudgeRefused(benchmark::State& state) {
  const auto headers = scheme_headers();
  const std::string body =
      R"({"event":"orvane://bench","target":{"kind":"Any"},"handler":2876134})";
  for (auto _ : state) {
    if (!scheme_request("/plugin%3Aevent%7Clisten", headers, body, false)) {
      state.SkipWithError("the request was not refused");
      return;
    }
  }
  state.SetLabel(kTarget);
}
BENCHMARK(BM_SchemeDecodeAndJudgeRefused);

void BM_SchemeDecodeAndJudgeAdmitted(benchmark::State& state) {
  const auto headers = scheme_headers();
  const std::string body = R"({"code":0})";
  for (auto _ : state) {
    if (!scheme_request("/plugin%3Aprocess%7Cexit", headers, body, true)) {
      state.SkipWithError("the request was not admitted");
      return;
    }
  }
  state.SetLabel(kTarget);
}
BENCHMARK(BM_SchemeDecodeAndJudgeAdmitted);

void BM_MessageDecodeAndJudgeRefused(benchmark::State& state) {
  const std::string text =
      R"({"cmd":"plugin:event|listen","callback":3187245110,"error":402115631,)"
      R"("options":{"customProtocolIpcBlocked":true},)"
      R"("payload":{"event":"orvane://bench","target":{"kind":"Any"},"handler":2876134},)"
      R"("__ORVANE_INVOKE_KEY__":")" +
      std::string(kInvokeKey) + R"("})";
  const std::string page_address =
      "https://" + std::string(orvane::kGameHost) + "/launcher.php?client=native";
  for (auto _ : state) {
    auto message = bridge::decode_message(text);
    auto page = orvane::url::parse(page_address);
    if (!message || !page || !bridge::key_matches(message->invoke_key, kInvokeKey)) {
      state.SkipWithError("the message did not decode");
      return;
    }
    auto judgement =
        bridge::judge(policy(), bridge::JudgeInput{message->command, *page, "main", "main"});
    if (!std::holds_alternative<bridge::Refused>(judgement)) {
      state.SkipWithError("the request was not refused");
      return;
    }
    benchmark::DoNotOptimize(judgement);
  }
  state.SetLabel(kTarget);
}
BENCHMARK(BM_MessageDecodeAndJudgeRefused);

// What a message with a wrong key costs the main thread, beyond the engine's delivery: its key
// read off the head and compared. Any frame can post these as fast as it likes.
void BM_MessageWrongKeyDropped(benchmark::State& state) {
  const std::string text = R"({"__ORVANE_INVOKE_KEY__":"0000000000000000000A",)"
                           R"("cmd":"plugin:process|exit","callback":1,"error":2,)"
                           R"("payload":{"code":6}})";
  for (auto _ : state) {
    const auto head = bridge::scan_message_head(text);
    benchmark::DoNotOptimize(bridge::key_matches(head.invoke_key.value_or(""), kInvokeKey));
  }
}
BENCHMARK(BM_MessageWrongKeyDropped);

// The worst a frame can make of one message within the bound: a mebibyte of nested payload
// before a wrong key at the end, walked once.
void BM_MessageWrongKeyLastAfterAMebibyte(benchmark::State& state) {
  std::string payload;
  while (payload.size() < (std::size_t{1} << 20) - 100) payload += R"({"a":["\"]}"]},)";
  payload += "0";
  const std::string text = R"({"cmd":"x","payload":[)" + payload +
                           R"(],"__ORVANE_INVOKE_KEY__":"0000000000000000000A"})";
  if (!bridge::scan_message_head(text).invoke_key) {
    state.SkipWithError("the key was not found");
    return;
  }
  for (auto _ : state) {
    const auto head = bridge::scan_message_head(text);
    benchmark::DoNotOptimize(bridge::key_matches(head.invoke_key.value_or(""), kInvokeKey));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MessageWrongKeyLastAfterAMebibyte)->Unit(benchmark::kMicrosecond);

// The parts alone, to see where the time of the whole goes.
void BM_SchemeHeadOnly(benchmark::State& state) {
  const auto headers = scheme_headers();
  for (auto _ : state) {
    auto head = bridge::decode_scheme_head("/plugin%3Aevent%7Clisten", headers);
    benchmark::DoNotOptimize(head);
  }
}
BENCHMARK(BM_SchemeHeadOnly);

void BM_JudgeOnlyRefused(benchmark::State& state) {
  auto page = orvane::url::parse("https://" + std::string(orvane::kGameHost));
  if (!page) {
    state.SkipWithError("the page address did not parse");
    return;
  }
  const bridge::Command command = bridge::parse_command("plugin:event|listen");
  for (auto _ : state) {
    auto judgement = bridge::judge(policy(), bridge::JudgeInput{command, *page, "main", "main"});
    benchmark::DoNotOptimize(judgement);
  }
}
BENCHMARK(BM_JudgeOnlyRefused);

void BM_JudgeOnlyAdmitted(benchmark::State& state) {
  auto page = orvane::url::parse("https://" + std::string(orvane::kGameHost));
  if (!page) {
    state.SkipWithError("the page address did not parse");
    return;
  }
  const bridge::Command command = bridge::parse_command("plugin:process|exit");
  for (auto _ : state) {
    auto judgement = bridge::judge(policy(), bridge::JudgeInput{command, *page, "main", "main"});
    benchmark::DoNotOptimize(judgement);
  }
}
BENCHMARK(BM_JudgeOnlyAdmitted);

}  // namespace

BENCHMARK_MAIN();
