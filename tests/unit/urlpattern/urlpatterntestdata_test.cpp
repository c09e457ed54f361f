// Every row of the web-platform-tests URL Pattern data (urlpattern/urlpatterntestdata.json), one
// test each, checked the way the web-platform-tests harness checks them: the constructor's
// error or its eight pattern strings, then test() and exec() on the row's inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/testdata.h"
#include "url/url.h"
#include "urlpattern/url_pattern.h"

namespace orvane::urlpattern {
namespace {

using nlohmann::json;

// Spelled exactly as the JSON keys and as the lookup helpers below compare them. The loops over
// this array build a std::string from each entry for those lookups.
constexpr std::array<const char*, 8> kComponents = {"protocol", "username", "password", "hostname",
                                                    "port",     "pathname", "search",   "hash"};

struct Row {
  // Position in the JSON array, counting the items that are not test cases, so the number in a
  // failure leads straight to the row in the file.
  std::size_t index = 0;
  json data;
  std::string skip;  // non-empty: the reason the row is skipped
};

// Rows whose expectations rest on ECMAScript regular expression features that ICU's engine
// cannot reproduce; each is listed with the reason.
const std::map<std::size_t, std::string>& skip_list() {
  // Maps a row index to its reason. It is empty, so no row is skipped through it. A new entry
  // needs a non-empty reason, because the test takes an empty text to mean that the row should
  // run.
  static const std::map<std::size_t, std::string> kSkips = {};
  return kSkips;
}

// Runs while gtest registers the tests, before any test body, so a file that cannot be loaded has
// to be reported through a row and not through an assertion.
std::vector<Row> load_rows() {
  constexpr const char* kFile = "urlpattern/urlpatterntestdata.json";
  std::string why;
  auto data = orvane::testing::load_testdata(kFile, &why);
  // Stands in for the whole file: a single row that is skipped with the reason. It still needs a
  // "pattern" member, because the test name is built from that member and at() throws when it is
  // missing.
  if (!data) return {Row{0, json::object({{"pattern", json::array()}}), why}};
  std::vector<Row> rows;
  for (std::size_t i = 0; i < data->size(); ++i) {
    const json& item = (*data)[i];
    // Items that are not objects hold no test case. They get no row but still use up an index.
    if (!item.is_object()) continue;
    auto skip = skip_list().find(i);
    rows.push_back(Row{i, item, skip != skip_list().end() ? skip->second : ""});
  }
  return rows;
}

// A URLPatternInit from a JSON object; members that are absent stay absent.
UrlPatternInit init_from_json(const json& object) {
  UrlPatternInit init;
  // An absent key leaves the member unset, while a key with "" sets it to the empty string; the
  // constructor and the result checks tell the two apart. A value that is not a string makes get()
  // throw.
  auto member = [&](const char* key, std::optional<std::string>& out) {
    if (object.contains(key)) out = object.at(key).get<std::string>();
  };
  member("protocol", init.protocol);
  member("username", init.username);
  member("password", init.password);
  member("hostname", init.hostname);
  member("port", init.port);
  member("pathname", init.pathname);
  member("search", init.search);
  member("hash", init.hash);
  // The one key that is not a component. It feeds the constructor and the matching calls but is
  // not compared in the loops over kComponents.
  member("baseURL", init.base_url);
  return init;
}

// The JSON type picks the form of the input: a string stays a string, and an object becomes an
// init.
UrlPatternInput input_from_json(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  return init_from_json(value);
}

// Returns a reference into the init, so the init must outlive it. A name that matches none of the
// comparisons yields the hash, so callers must pass a name from kComponents; the next two helpers
// work the same way.
const std::optional<std::string>& init_member(const UrlPatternInit& init, const std::string& name) {
  if (name == "protocol") return init.protocol;
  if (name == "username") return init.username;
  if (name == "password") return init.password;
  if (name == "hostname") return init.hostname;
  if (name == "port") return init.port;
  if (name == "pathname") return init.pathname;
  if (name == "search") return init.search;
  return init.hash;
}

// Maps a JSON component name to the pattern's getter, so that one loop can check all eight
// strings.
const std::string& pattern_string(const UrlPattern& pattern, const std::string& name) {
  if (name == "protocol") return pattern.protocol();
  if (name == "username") return pattern.username();
  if (name == "password") return pattern.password();
  if (name == "hostname") return pattern.hostname();
  if (name == "port") return pattern.port();
  if (name == "pathname") return pattern.pathname();
  if (name == "search") return pattern.search();
  return pattern.hash();
}

// The counterpart for a match result, used for both the component's input and its groups.
const ComponentResult& component_result(const UrlPatternResult& result, const std::string& name) {
  if (name == "protocol") return result.protocol;
  if (name == "username") return result.username;
  if (name == "password") return result.password;
  if (name == "hostname") return result.hostname;
  if (name == "port") return result.port;
  if (name == "pathname") return result.pathname;
  if (name == "search") return result.search;
  return result.hash;
}

// new URLPattern(...pattern), with the arguments sorted out as the Web IDL overloads do:
// (input, baseURL, options) and (input, options). Three arguments select the first overload, so
// the second must be the base URL string and the third the options object; otherwise the
// bindings throw a TypeError before the constructor runs.
Result<UrlPattern> construct(const json& arguments) {
  // An empty argument list keeps this default and constructs from an empty init.
  UrlPatternInput input = UrlPatternInit{};
  std::optional<std::string> base;
  // Points into the arguments and stays null when no options were given, which leaves the options
  // at their defaults.
  const json* options_json = nullptr;
  if (!arguments.empty()) input = input_from_json(arguments[0]);
  // With two arguments the type of the second decides the overload: a string is the base URL,
  // anything else is taken as the options.
  if (arguments.size() == 2) {
    if (arguments[1].is_string()) {
      base = arguments[1].get<std::string>();
    } else {
      options_json = &arguments[1];
    }
  } else if (arguments.size() >= 3) {
    if (!arguments[1].is_string() || !arguments[2].is_object()) {
      // Returned as an ordinary error, so a row that expects "error" passes whether the bindings
      // or the constructor would have thrown.
      return unexpected(Error{ErrorCode::kInvalidPattern, "no constructor takes these arguments"});
    }
    base = arguments[1].get<std::string>();
    options_json = &arguments[2];
  }
  UrlPatternOptions options;
  if (options_json != nullptr && options_json->value("ignoreCase", false)) {
    options.ignore_case = IgnoreCase::kYes;
  }
  // The view refers to the local string, which lives until create() returns.
  if (base) return UrlPattern::create(input, std::string_view(*base), options);
  return UrlPattern::create(input, options);
}

// The pattern string the harness expects for `component` when the row does not spell it out.
std::string default_expected_pattern(const json& data, const std::string& component) {
  const json& arguments = data.at("pattern");
  // The key is tested with contains() first, because operator[] on a const json must not be used
  // with a missing key.
  const bool exactly_empty =
      data.contains("exactly_empty_components") &&
      std::find(data["exactly_empty_components"].begin(), data["exactly_empty_components"].end(),
                component) != data["exactly_empty_components"].end();
  if (exactly_empty) return "";
  const bool init = !arguments.empty() && arguments[0].is_object();
  // An empty member is not returned here; it falls through to the rules below.
  if (init && arguments[0].contains(component) &&
      !arguments[0][component].get<std::string>().empty()) {
    return arguments[0][component].get<std::string>();
  }
  // For each component, the ones whose presence in the init stops it from inheriting from the
  // base. The username and password lists are empty because those two do not inherit at all, as
  // the check on base_text shows.
  static const std::map<std::string, std::vector<std::string>> kEarlierComponents = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  if (init) {
    for (const std::string& earlier : kEarlierComponents.at(component)) {
      // Once a more general component is given, the base's value no longer fits: an init with its
      // own hostname does not take the base's pathname.
      if (arguments[0].contains(earlier)) return "*";
    }
  }
  // The base may be inside the init or be the second argument, and the one inside the init is
  // looked at first.
  std::optional<std::string> base_text;
  if (init && arguments[0].contains("baseURL")) {
    base_text = arguments[0]["baseURL"].get<std::string>();
  } else if (arguments.size() > 1 && arguments[1].is_string()) {
    base_text = arguments[1].get<std::string>();
  }
  if (base_text && component != "username" && component != "password") {
    auto base = url::parse(*base_text);
    // Returned as text so that the failed comparison itself names the cause.
    if (!base) return "<base URL does not parse>";
    if (component == "protocol") return base->scheme();
    if (component == "hostname") return base->hostname();
    if (component == "port") return base->port_string();
    if (component == "pathname") return base->pathname();
    // A base without a query gives an empty pattern and not a wildcard; the fragment is treated
    // alike.
    if (component == "search") return base->query().value_or("");
    if (component == "hash") return base->fragment().value_or("");
  }
  return "*";
}

class UrlPatternTestData : public ::testing::TestWithParam<Row> {};

// The row's input text parsed as a URL against its base, when both parse.
std::optional<url::Url> parsed_url(const std::string& text, const std::optional<std::string>& base) {
  std::optional<url::Url> base_url;
  if (base) {
    auto parsed_base = url::parse(*base);
    if (!parsed_base) return std::nullopt;
    base_url = std::move(*parsed_base);
  }
  // The pointer is null when there is no base, and otherwise refers to the local copy, which
  // outlives the call.
  auto parsed = url::parse(text, base_url ? &*base_url : nullptr);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

TEST_P(UrlPatternTestData, Matches) {
  const Row& row = GetParam();
  // Must come before anything reads the data, since the row that stands in for an unreadable file
  // has nothing to test.
  if (!row.skip.empty()) GTEST_SKIP() << row.skip;
  const json& data = row.data;
  // Adds the row's number and JSON to every failure below, which otherwise would not say which
  // inputs were used.
  SCOPED_TRACE("row " + std::to_string(row.index) + ": " + data.dump());

  Result<UrlPattern> pattern = construct(data.at("pattern"));
  // Either the string "error" or an object with expected pattern strings. When absent it becomes
  // an empty object, so all eight strings come from the defaults.
  const json expected_obj = data.value("expected_obj", json::object());
  if (expected_obj.is_string() && expected_obj.get<std::string>() == "error") {
    EXPECT_FALSE(pattern.has_value()) << "the constructor should fail";
    // Without a pattern there is nothing left to check.
    return;
  }
  ASSERT_TRUE(pattern.has_value()) << "the constructor failed: " << pattern.error().message;

  for (const std::string component : kComponents) {
    // A string spelled out in the row wins over the computed default.
    const std::string expected = expected_obj.contains(component)
                                     ? expected_obj[component].get<std::string>()
                                     : default_expected_pattern(data, component);
    EXPECT_EQ(pattern_string(*pattern, component), expected) << "pattern string of " << component;
  }

  // test() and exec() take the row's inputs: an input (by default an empty init), then a base.
  const json inputs = data.value("inputs", json::array());
  UrlPatternInput input = UrlPatternInit{};
  std::optional<std::string> base;
  if (!inputs.empty()) input = input_from_json(inputs[0]);
  if (inputs.size() > 1) base = inputs[1].get<std::string>();
  std::optional<std::string_view> base_view;
  // The view borrows from base, which must stay unchanged until the last exec() call.
  if (base) base_view = *base;

  // Has three meanings: the string "error" when the calls should fail, null or absent when there
  // is no match, and an object when there is one.
  const json expected_match = data.value("expected_match", json());
  Result<bool> tested = pattern->test(input, base_view);
  // The type is checked before the text is read, because get() throws when the value is an object
  // or null.
  if (expected_match.is_string() && expected_match.get<std::string>() == "error") {
    EXPECT_FALSE(tested.has_value()) << "test() should fail";
    EXPECT_FALSE(pattern->exec(input, base_view).has_value()) << "exec() should fail";
    return;
  }
  ASSERT_TRUE(tested.has_value()) << "test() failed: " << tested.error().message;
  EXPECT_EQ(*tested, !expected_match.is_null()) << "test() result";
  // A URL given already parsed matches exactly as its text does.
  if (const std::string* text = std::get_if<std::string>(&input)) {
    // Done for string inputs that parse. The parsed URL is tested without a base because it has
    // already been resolved against one.
    if (auto parsed = parsed_url(*text, base)) {
      EXPECT_EQ(pattern->test(*parsed), *tested) << "test() of the parsed URL";
    }
  }

  Result<std::optional<UrlPatternResult>> executed = pattern->exec(input, base_view);
  ASSERT_TRUE(executed.has_value()) << "exec() failed: " << executed.error().message;
  if (expected_match.is_null()) {
    EXPECT_FALSE(executed->has_value()) << "exec() should not match";
    // The checks below dereference the match, so a row without one ends here.
    return;
  }
  ASSERT_TRUE(executed->has_value()) << "exec() should match";
  const UrlPatternResult& result = **executed;

  // A match may list its own inputs; otherwise they are the row's inputs unchanged. If neither
  // exists the value is null, and the comparison is left out.
  const json expected_inputs =
      expected_match.contains("inputs") ? expected_match["inputs"] : data.value("inputs", json());
  if (expected_inputs.is_array()) {
    // An ASSERT because the loop indexes both lists with the same counter.
    ASSERT_EQ(result.inputs.size(), expected_inputs.size()) << "exec() result inputs";
    for (std::size_t i = 0; i < result.inputs.size(); ++i) {
      const UrlPatternInput& actual = result.inputs[i];
      if (const std::string* text = std::get_if<std::string>(&actual)) {
        // Wrapping the text in json lets it be compared with an expected value of another type,
        // which then fails the check instead of throwing.
        EXPECT_EQ(json(*text), expected_inputs[i]) << "exec() result inputs[" << i << "]";
        continue;
      }
      const UrlPatternInit& init = std::get<UrlPatternInit>(actual);
      for (const std::string component : kComponents) {
        const std::optional<std::string>& value = init_member(init, component);
        const json& expected_init = expected_inputs[i];
        if (expected_init.contains(component)) {
          EXPECT_EQ(value, expected_init[component].get<std::string>())
              << "exec() result inputs[" << i << "]." << component;
        } else {
          // A member the row did not give must stay unset in the reported input; an empty string
          // would fail here.
          EXPECT_FALSE(value.has_value()) << "exec() result inputs[" << i << "]." << component;
        }
      }
    }
  }

  for (const std::string component : kComponents) {
    // These start out as the expectation for a component the row does not mention: an empty input
    // and no groups.
    std::string expected_input;
    std::map<std::string, std::optional<std::string>> expected_groups;
    if (expected_match.contains(component)) {
      const json& expected = expected_match[component];
      expected_input = expected.at("input").get<std::string>();
      for (const auto& [name, value] : expected.at("groups").items()) {
        // A JSON null stands for a group that took no part in the match, which differs from a
        // group that matched empty text.
        expected_groups[name] =
            value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
      }
    } else {
      // The harness's default: an empty input, and the wildcard's group "0" unless the
      // component was given as exactly empty.
      const bool exactly_empty = data.contains("exactly_empty_components") &&
                                 std::find(data["exactly_empty_components"].begin(),
                                           data["exactly_empty_components"].end(),
                                           component) != data["exactly_empty_components"].end();
      // A "*" component matched against nothing captures an empty string in group "0", whereas an
      // exactly empty component has no wildcard and so no groups.
      if (!exactly_empty) expected_groups["0"] = "";
    }
    const ComponentResult& actual = component_result(result, component);
    EXPECT_EQ(actual.input, expected_input) << "exec() " << component << " input";
    // The maps are compared whole, so an extra group fails just as a missing or wrong one does.
    EXPECT_EQ(actual.groups, expected_groups) << "exec() " << component << " groups";
  }
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlPatternTestData, ::testing::ValuesIn(load_rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           // Rows may repeat the same pattern while gtest needs unique names, so
                           // the index is passed along with the pattern's text.
                           return orvane::testing::test_name(info.param.data.at("pattern").dump(),
                                                             info.param.index);
                         });

}  // namespace
}  // namespace orvane::urlpattern
