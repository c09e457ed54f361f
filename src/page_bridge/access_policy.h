#pragma once

// Which bridge commands pages may run. The policy is data resolved when the descriptor is built;
// the judgement is a pure function of it and of one request.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "glob/glob.h"
#include "page_bridge/permission_catalogue.h"
#include "page_bridge/request.h"
#include "url/url.h"
#include "urlpattern/url_pattern.h"

namespace orvane::bridge {

struct PolicyEntry {
  // Absent: the entry is for own-origin pages. Present: for remote pages matching it.
  std::optional<urlpattern::UrlPattern> remote_origin;
  std::vector<glob::Pattern> window_labels;
  std::vector<glob::Pattern> webview_labels;
  std::optional<std::uint64_t> scope;
};

struct Scope {
  std::vector<nlohmann::json> allowed;
  std::vector<nlohmann::json> denied;
};

struct AccessPolicy {
  std::map<std::string, std::vector<PolicyEntry>, std::less<>> admitted;
  std::map<std::string, std::vector<PolicyEntry>, std::less<>> denied;
  std::map<std::uint64_t, Scope> command_scopes;
  std::map<std::string, Scope> global_scopes;
  bool application_rules = false;
  PermissionCatalogue catalogue;
};

// The client's policy: "plugin:process|exit" from window `main`, for own-origin pages and for
// pages of https://<game host>. Fails only when a pattern of the build does not compile.
Result<AccessPolicy, std::string> resolve_access_policy(std::string_view game_host);

// Compiles a remote origin such as "https://host/*": the port becomes "" when the host has
// none, and an absent or empty search or hash, and an absent, empty or "/" path, become "*".
Result<urlpattern::UrlPattern, std::string> compile_remote_origin(std::string_view text);

struct JudgeInput {
  const Command& command;
  const url::Url& page;
  std::string_view window_label;
  std::string_view webview_label;
};

// The request is refused with this text.
struct Refused {
  std::string message;
};
// The request may be dispatched; these entries admitted it.
struct Admitted {
  std::vector<const PolicyEntry*> entries;
};

using Judgement = std::variant<Refused, Admitted>;

bool is_own_origin(const url::Url& page);

// The matching admitted entries, in table order; empty means refusal.
std::vector<const PolicyEntry*> matching_entries(const AccessPolicy& policy,
                                                 std::string_view command, const url::Url& page,
                                                 std::string_view window_label,
                                                 std::string_view webview_label);

// Judges a request that carried this run's invoke key (the bridge drops any other before this).
Judgement judge(const AccessPolicy& policy, const JudgeInput& input);

}  // namespace orvane::bridge
