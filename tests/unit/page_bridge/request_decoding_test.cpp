// Decoding of bridge requests from both routes, and the exit command's argument.

#include "page_bridge/request_decoding.h"

#include <gtest/gtest.h>

#include "page_bridge/process_commands.h"

namespace orvane::bridge {
namespace {

shell::Headers good_headers() {
  return {{"Content-Type", "application/json"},
          {"Orvane-Invoke-Key", "key"},
          {"Origin", "https://game.orvane.test"},
          {"Orvane-Callback", "12"},
          {"Orvane-Error", "34"}};
}

shell::Headers with(std::string_view name, std::optional<std::string> value) {
  shell::Headers headers;
  for (auto& [key, old] : good_headers()) {
    if (key != name) {
      headers.emplace_back(key, old);
    } else if (value) {
      headers.emplace_back(key, *value);
    }
  }
  return headers;
}

struct HeadCase {
  const char* name;
  shell::Headers headers;
  const char* error;  // nullptr: decodes
};

const HeadCase kHeadCases[] = {
    {"Good", good_headers(), nullptr},
    {"ContentTypeNotAMediaType", with("Content-Type", "json"), "unknown content type"},
    {"ContentTypeNonAsciiCountsAsBytes", with("Content-Type", "application/json\xC3\xA9"), nullptr},
    {"KeyMissing", with("Orvane-Invoke-Key", std::nullopt), "missing Orvane-Invoke-Key header"},
    {"KeyNotVisible", with("Orvane-Invoke-Key", "k\xC3\xA9y"),
     "Orvane-Invoke-Key header value must be a string"},
    {"OriginMissing", with("Origin", std::nullopt), "missing Origin header"},
    {"OriginNotVisible", with("Origin", "https://g\x01"), "Origin header value must be a string"},
    {"OriginNotUrl", with("Origin", "null"), "Origin header is not a valid URL"},
    {"CallbackMissing", with("Orvane-Callback", std::nullopt), "missing Orvane-Callback header"},
    {"CallbackNotVisible", with("Orvane-Callback", "1\n"),
     "Orvane-Callback header value must be a string"},
    {"CallbackNotNumber", with("Orvane-Callback", "abc"),
     "Orvane-Callback header value must be a numeric string"},
    {"CallbackNegative", with("Orvane-Callback", "-1"),
     "Orvane-Callback header value must be a numeric string"},
    {"CallbackTooLarge", with("Orvane-Callback", "4294967296"),
     "Orvane-Callback header value must be a numeric string"},
    {"CallbackEmpty", with("Orvane-Callback", ""),
     "Orvane-Callback header value must be a numeric string"},
    {"CallbackPlusOnly", with("Orvane-Callback", "+"),
     "Orvane-Callback header value must be a numeric string"},
    {"CallbackPlusAccepted", with("Orvane-Callback", "+4294967295"), nullptr},
    {"ErrorMissing", with("Orvane-Error", std::nullopt), "missing Orvane-Error header"},
    {"ErrorNotVisible", with("Orvane-Error", "\xFF"), "Orvane-Error header value must be a string"},
    {"ErrorNotNumber", with("Orvane-Error", "1.5"),
     "Orvane-Error header value must be a numeric string"},
};

class SchemeHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(SchemeHead, Decodes) {
  const HeadCase& c = GetParam();
  auto head = decode_scheme_head("/plugin%3Aprocess%7Cexit", c.headers);
  if (c.error == nullptr) {
    ASSERT_TRUE(head.has_value()) << head.error();
  } else {
    ASSERT_FALSE(head.has_value());
    EXPECT_EQ(head.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SchemeHead, ::testing::ValuesIn(kHeadCases),
                         [](const ::testing::TestParamInfo<HeadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SchemeHeadValues, CommandIdsAndMediaType) {
  auto head = decode_scheme_head("/plugin%3Aprocess%7Cexit", with("Orvane-Callback", "+7"));
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->command.text, "plugin:process|exit");
  EXPECT_EQ(head->command.group, "process");
  EXPECT_EQ(head->command.name, "exit");
  EXPECT_EQ(head->callback, 7u);
  EXPECT_EQ(head->error, 34u);
  EXPECT_EQ(head->media_type, "application/json");
  EXPECT_EQ(head->page.href(), "https://game.orvane.test/");

  auto bytes = decode_scheme_head("/x", with("Content-Type", std::nullopt));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->media_type, "application/octet-stream");

  // Invalid UTF-8 in the decoded path becomes U+FFFD.
  auto repaired = decode_scheme_head("/a%FFb", good_headers());
  ASSERT_TRUE(repaired.has_value());
  EXPECT_EQ(repaired->command.text,
            "a\xEF\xBF\xBD"
            "b");
}

// A command's text split once, where the request is decoded.
struct CommandCase {
  const char* name;
  const char* text;
  std::optional<std::string> group;
  const char* command;
};

const CommandCase kCommandCases[] = {
    {"GroupCommand", "plugin:process|exit", "process", "exit"},
    {"ApplicationCommand", "greet", std::nullopt, "greet"},
    {"TextAfterASecondBarIsNoPartOfTheName", "plugin:opener|open_url|x", "opener", "open_url"},
    {"NoBar", "plugin:process", "process", ""},
    {"EmptyGroup", "plugin:|exit", "", "exit"},
    {"PrefixNotAtTheStart", " plugin:process|exit", std::nullopt, " plugin:process|exit"},
    {"PrefixInAnotherCase", "Plugin:process|exit", std::nullopt, "Plugin:process|exit"},
};

class CommandText : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandText, GroupAndName) {
  const CommandCase& c = GetParam();
  const Command command = parse_command(c.text);
  EXPECT_EQ(command.text, c.text);
  EXPECT_EQ(command.group, c.group);
  EXPECT_EQ(command.name, c.command);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandText, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SchemeBody, ByMediaType) {
  auto empty = decode_scheme_body("application/json", "");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(std::get<nlohmann::json>(*empty), nlohmann::json::object());

  auto json = decode_scheme_body("application/json", R"({"code":7})");
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(std::get<nlohmann::json>(*json)["code"], 7);

  auto raw = decode_scheme_body("application/octet-stream", std::string("\0\1\2", 3));
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(std::get<std::string>(*raw), std::string("\0\1\2", 3));

  auto broken = decode_scheme_body("application/json", "{");
  ASSERT_FALSE(broken.has_value());
  EXPECT_NE(broken.error().find("parse error"), std::string::npos);

  auto other = decode_scheme_body("text/plain", "x");
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), "content type text/plain is not implemented");
}

std::string nested_arrays(int depth, std::string_view inside = "") {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(inside) +
         std::string(static_cast<std::size_t>(depth), ']');
}

std::string nested_objects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"a":)";
  text += "0";
  return text + std::string(static_cast<std::size_t>(depth), '}');
}

struct NestingCase {
  const char* name;
  std::string json;
  int levels;  // how deep its containers nest
};

const NestingCase kNestingCases[] = {
    {"Flat", R"({"code":7})", 1},
    {"OneBelowTheBound", nested_arrays(kMaxJsonDepth - 1), kMaxJsonDepth - 1},
    {"AtTheBound", nested_arrays(kMaxJsonDepth), kMaxJsonDepth},
    {"AtTheBoundWithAScalarInside", nested_arrays(kMaxJsonDepth, "1"), kMaxJsonDepth},
    {"OneLevelBeyond", nested_arrays(kMaxJsonDepth + 1), kMaxJsonDepth + 1},
    {"ObjectsBeyond", nested_objects(kMaxJsonDepth + 1), kMaxJsonDepth + 1},
    {"BeyondInsideAnObjectMember", R"({"a":)" + nested_arrays(kMaxJsonDepth) + "}",
     kMaxJsonDepth + 1},
    {"BeyondAfterAShallowSibling", "[1," + nested_arrays(kMaxJsonDepth) + "]", kMaxJsonDepth + 1},
    {"AHundredThousandLevels", nested_arrays(100000), 100000},
    {"BracketsInAStringAreText", "[\"" + std::string(100000, '[') + "\"]", 1},
    // A string that ends in an escaped backslash ends there: what follows nests for real.
    {"BeyondAfterAStringEndingInABackslash", "[\"a\\\\\"," + nested_arrays(kMaxJsonDepth) + "]",
     kMaxJsonDepth + 1},
    {"BeyondAfterAnEscapedQuote", "[\"\\\"\"," + nested_arrays(kMaxJsonDepth) + "]",
     kMaxJsonDepth + 1},
};

class Nesting : public ::testing::TestWithParam<NestingCase> {};

// The scheme route: an over-deep body is refused with a clear text, and nothing deep is kept.
TEST_P(Nesting, SchemeBody) {
  const NestingCase& c = GetParam();
  auto body = decode_scheme_body("application/json", c.json);
  if (c.levels > kMaxJsonDepth) {
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error(), too_deep_text());
  } else {
    ASSERT_TRUE(body.has_value()) << body.error();
    EXPECT_FALSE(std::get<nlohmann::json>(*body).dump().empty());
  }
}

// The message route: an over-deep message keeps what decides its fate (the key, the ids) and a
// refusal, never the payload. The message object is one level of its own.
TEST_P(Nesting, Message) {
  const NestingCase& c = GetParam();
  auto message = decode_message(R"({"cmd":"plugin:process|exit","callback":1,"error":2,)"
                                R"("__ORVANE_INVOKE_KEY__":"k","payload":)" +
                                c.json + "}");
  ASSERT_TRUE(message.has_value()) << message.error();
  EXPECT_EQ(message->invoke_key, "k");
  EXPECT_EQ(message->callback, 1u);
  EXPECT_EQ(message->error, 2u);
  if (c.levels + 1 > kMaxJsonDepth) {
    EXPECT_EQ(message->refusal, too_deep_text());
    EXPECT_TRUE(message->payload.is_null());
  } else {
    EXPECT_EQ(message->refusal, std::nullopt);
    EXPECT_FALSE(message->payload.dump().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Nesting, ::testing::ValuesIn(kNestingCases),
                         [](const ::testing::TestParamInfo<NestingCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Message, DecodesEveryMember) {
  auto message =
      decode_message(R"({"cmd":"plugin:process|exit","callback":1,"error":2,"payload":{"code":3},)"
                     R"("options":{"headers":{"X-A":"b"},"customProtocolIpcBlocked":true},)"
                     R"("__ORVANE_INVOKE_KEY__":"k"})");
  ASSERT_TRUE(message.has_value()) << message.error();
  EXPECT_EQ(message->command.text, "plugin:process|exit");
  EXPECT_EQ(message->command.group, "process");
  EXPECT_EQ(message->command.name, "exit");
  EXPECT_EQ(message->callback, 1u);
  EXPECT_EQ(message->error, 2u);
  EXPECT_EQ(message->payload["code"], 3);
  ASSERT_EQ(message->headers.size(), 1u);
  EXPECT_EQ(message->headers[0].second, "b");
  EXPECT_EQ(message->invoke_key, "k");
}

TEST(Message, RejectsMalformedMessages) {
  for (
      const char* text :
      {"", "not json", "42", "\"text\"", "[]",
       R"({"callback":1,"error":2,"__ORVANE_INVOKE_KEY__":"k"})",
       R"({"cmd":1,"callback":1,"error":2,"__ORVANE_INVOKE_KEY__":"k"})",
       R"({"cmd":"c","callback":-1,"error":2,"__ORVANE_INVOKE_KEY__":"k"})",
       R"({"cmd":"c","callback":4294967296,"error":2,"__ORVANE_INVOKE_KEY__":"k"})",
       R"({"cmd":"c","callback":1.5,"error":2,"__ORVANE_INVOKE_KEY__":"k"})",
       R"({"cmd":"c","callback":1,"error":2})",
       R"({"cmd":"c","callback":1,"error":2,"__ORVANE_INVOKE_KEY__":7})",
       R"({"cmd":"c","callback":1,"error":2,"__ORVANE_INVOKE_KEY__":"k","options":[]})",
       R"({"cmd":"c","callback":1,"error":2,"__ORVANE_INVOKE_KEY__":"k","options":{"headers":{"a":1}}})"}) {
    auto message = decode_message(text);
    EXPECT_FALSE(message.has_value()) << text;
    if (!message.has_value()) {
      EXPECT_EQ(message.error().rfind("invalid bridge message: ", 0), 0u) << message.error();
    }
  }
}

// A message is measured before anything parses it: one a byte too long is refused whatever it
// holds, even text that would not parse; one at the bound decodes as usual.
TEST(Message, RefusesMoreThanTheBoundBeforeParsing) {
  const std::string head = R"({"cmd":"c","callback":1,"error":2,"__ORVANE_INVOKE_KEY__":"k",)"
                           R"("payload":")";
  const std::string tail = "\"}";
  const std::size_t filling = kMaxRequestBytes - head.size() - tail.size();
  auto fits = decode_message(head + std::string(filling, 'x') + tail);
  ASSERT_TRUE(fits.has_value()) << fits.error();
  EXPECT_EQ(fits->payload.get<std::string>().size(), filling);

  for (const std::string& text :
       {head + std::string(filling + 1, 'x') + tail, std::string(kMaxRequestBytes + 1, '[')}) {
    auto refused = decode_message(text);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "invalid bridge message: the request is larger than 1048576 bytes");
  }
}

struct ExitCase {
  const char* name;
  std::optional<std::string> json;  // nullopt: a raw body
  std::optional<std::int32_t> code;
  const char* reason;
};

const ExitCase kExitCases[] = {
    {"Zero", R"({"code":0})", 0, nullptr},
    {"Seven", R"({"code":7})", 7, nullptr},
    {"Negative", R"({"code":-2147483648})", -2147483648, nullptr},
    {"Max", R"({"code":2147483647})", 2147483647, nullptr},
    {"RawBody", std::nullopt, std::nullopt,
     "command exit expected a value for key code but the IPC call used a bytes payload"},
    {"Missing", R"({})", std::nullopt, "command exit missing required key code"},
    {"NotAnObject", R"([7])", std::nullopt, "command exit missing required key code"},
    {"String", R"({"code":"7"})", std::nullopt, "invalid type: string \"7\", expected i32"},
    {"Float", R"({"code":1.5})", std::nullopt, "invalid type: floating point `1.5`, expected i32"},
    {"TooLarge", R"({"code":2147483648})", std::nullopt,
     "invalid value: integer `2147483648`, expected i32"},
    {"TooSmall", R"({"code":-2147483649})", std::nullopt,
     "invalid value: integer `-2147483649`, expected i32"},
    {"Null", R"({"code":null})", std::nullopt, "invalid type: null, expected i32"},
};

class ExitArgument : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitArgument, Reads) {
  const ExitCase& c = GetParam();
  const Body body = c.json ? Body(nlohmann::json::parse(*c.json)) : Body(std::string("\x01"));
  auto code = exit_code_argument(body);
  if (c.code) {
    ASSERT_TRUE(code.has_value()) << code.error();
    EXPECT_EQ(*code, *c.code);
  } else {
    ASSERT_FALSE(code.has_value());
    EXPECT_EQ(code.error(), "invalid args `code` for command `exit`: " + std::string(c.reason));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ExitArgument, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                           return std::string(info.param.name);
                         });

// Reading a message's key, command and error id off its top-level members, without a parse.
struct MessageHeadCase {
  const char* name;
  std::string text;
  std::optional<std::string> key;
  std::string command;
  std::optional<std::uint32_t> error;
};

const std::string kKey = R"("__ORVANE_INVOKE_KEY__":"0123456789abcdefghij")";

const MessageHeadCase kMessageHeadCases[] = {
    {"KeyFirst", "{" + kKey + R"(,"cmd":"plugin:process|exit","callback":1,"error":2})",
     "0123456789abcdefghij", "plugin:process|exit", 2},
    {"KeyLastAfterADeepPayload",
     R"({"cmd":"c","error":7,"payload":[[["]",{"}":"\""}]]],)" + kKey + "}", "0123456789abcdefghij",
     "c", 7},
    {"SpacesEverywhere", " {\n \"error\" : 9 ,\t" + kKey + " } ", "0123456789abcdefghij", "", 9},
    {"KeyOnlyInsideThePayload", R"({"cmd":"c","payload":{)" + kKey + "}}", std::nullopt, "c",
     std::nullopt},
    {"KeyInsideAString", R"({"cmd":"c","payload":"\")" + kKey + R"("})", std::nullopt, "c",
     std::nullopt},
    {"KeyTwice", "{" + kKey + "," + kKey + "}", std::nullopt, "", std::nullopt},
    {"KeyWithAnEscape", R"({"__ORVANE_INVOKE_KEY__":"01234\u0035"})", std::nullopt, "",
     std::nullopt},
    {"KeyNameWithAnEscape", R"({"__ORVANE_INVOKE_KEY\u005f_":"0123456789abcdefghij"})",
     std::nullopt, "", std::nullopt},
    {"KeyNotAString", R"({"__ORVANE_INVOKE_KEY__":12})", std::nullopt, "", std::nullopt},
    {"HeadCutInTheKey", R"({"error":3,"__ORVANE_INVOKE_KEY__":"0123)", std::nullopt, "", 3},
    {"HeadCutInTheErrorId", R"({"error":34)", std::nullopt, "", std::nullopt},
    {"NotAnObject", "[" + kKey + "]", std::nullopt, "", std::nullopt},
    {"NotJson", "ceci n'est pas du JSON", std::nullopt, "", std::nullopt},
    {"Empty", "", std::nullopt, "", std::nullopt},
    {"ErrorIdNotAnInteger", R"({"error":1.5,)" + kKey + "}", "0123456789abcdefghij", "",
     std::nullopt},
};

class MessageHeadTest : public ::testing::TestWithParam<MessageHeadCase> {};

TEST_P(MessageHeadTest, Scans) {
  const MessageHeadCase& c = GetParam();
  const MessageHead head = scan_message_head(c.text);
  EXPECT_EQ(head.invoke_key ? std::optional<std::string>(*head.invoke_key) : std::nullopt, c.key);
  EXPECT_EQ(head.command, c.command);
  EXPECT_EQ(head.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Table, MessageHeadTest, ::testing::ValuesIn(kMessageHeadCases),
                         [](const ::testing::TestParamInfo<MessageHeadCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::bridge
