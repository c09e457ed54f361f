// A request that carried this run's key, from judgement to the answer its group gives; and the
// key comparison itself.

#include "page_bridge/bridge.h"

#include <gtest/gtest.h>

#include "page_bridge/invoke_key.h"
#include "page_bridge/request_decoding.h"

namespace orvane::bridge {
namespace {

struct KeyCase {
  const char* name;
  std::string_view given;
  bool matches;
};

constexpr std::string_view kKey = "0123456789abcdefghij";

const KeyCase kKeyCases[] = {
    {"Same", "0123456789abcdefghij", true},
    {"LastCharacterDiffers", "0123456789abcdefghiJ", false},
    {"FirstCharacterDiffers", "1123456789abcdefghij", false},
    {"Shorter", "0123456789abcdefghi", false},
    {"Longer", "0123456789abcdefghijk", false},
    {"Empty", "", false},
};

class KeyMatches : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMatches, Outcome) { EXPECT_EQ(key_matches(GetParam().given, kKey), GetParam().matches); }

INSTANTIATE_TEST_SUITE_P(Table, KeyMatches, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           return std::string(info.param.name);
                         });

// A policy that admits, for own-origin pages in window "main", commands of a group that exists,
// a command that group lacks, and a group no facility brought.
AccessPolicy admitting(std::initializer_list<std::string_view> commands) {
  AccessPolicy policy;
  auto main = glob::Pattern::compile("main");
  EXPECT_TRUE(main.has_value());
  for (auto command : commands) {
    policy.admitted[std::string(command)].push_back(
        PolicyEntry{std::nullopt, {*main}, {}, std::nullopt});
  }
  return policy;
}

CommandTable demo_commands() {
  CommandTable table;
  table.add("demo", "hello", [](const shell::App&, BridgeRequest&, const Responder& respond) {
    respond(Answer::success(nlohmann::json("bonjour")));
  });
  return table;
}

struct AnswerCase {
  const char* name;
  const char* command;
  bool ok;
  const char* value;
  std::optional<std::string> refusal = std::nullopt;
};

const AnswerCase kAnswerCases[] = {
    {"GroupCommand", "plugin:demo|hello", true, "bonjour"},
    {"CommandTheGroupLacks", "plugin:demo|missing", false, "Command missing not found"},
    {"GroupNoFacilityBrought", "plugin:ghost|x", false, "plugin ghost not found"},
    {"ApplicationCommand", "greet", false, "Command greet not found"},
    {"NotAdmitted", "plugin:demo|other", false, "Command plugin:demo|other not allowed by ACL"},
    {"DecodedOnlyToRefuse", "plugin:demo|hello", false, "nests too deep", "nests too deep"},
};

class BridgeAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(BridgeAnswer, Outcome) {
  const AnswerCase& c = GetParam();
  const Bridge bridge(std::string(kKey),
                      admitting({"plugin:demo|hello", "plugin:demo|missing", "plugin:ghost|x"}),
                      demo_commands());
  auto page = url::parse("orvane://localhost/index.html");
  ASSERT_TRUE(page.has_value());
  BridgeRequest request{
      parse_command(c.command), 1, 2, Body(nlohmann::json::object()), {}, *page, c.refusal};

  std::vector<Answer> answers;
  bridge.answer(shell::App(nullptr), std::move(request), "main",
                [&answers](Answer answer) { answers.push_back(std::move(answer)); });
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].ok, c.ok);
  EXPECT_EQ(std::get<nlohmann::json>(answers[0].value), nlohmann::json(c.value));
}

INSTANTIATE_TEST_SUITE_P(Table, BridgeAnswer, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::bridge
