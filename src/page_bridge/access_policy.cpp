#include "page_bridge/access_policy.h"

#include "own_scheme.h"
#include "page_bridge/names.h"
#include "urlpattern/constructor_string_parser.h"

namespace orvane::bridge {
namespace {

Result<std::vector<glob::Pattern>, std::string> label_patterns(
    std::initializer_list<std::string_view> texts) {
  std::vector<glob::Pattern> patterns;
  for (auto text : texts) {
    auto pattern = glob::Pattern::compile(text);
    if (!pattern) return unexpected("label pattern " + std::string(text) + " does not compile");
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

bool any_matches(const std::vector<glob::Pattern>& patterns, std::string_view label) {
  for (const auto& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

bool origin_matches(const PolicyEntry& entry, const url::Url& page, bool own_page) {
  if (!entry.remote_origin) return own_page;
  if (own_page) return false;
  return entry.remote_origin->test(page);
}

}  // namespace

bool is_own_origin(const url::Url& page) {
  const auto& host = page.host();
  return page.scheme() == kOwnScheme && host && *host == kOwnHost;
}

Result<urlpattern::UrlPattern, std::string> compile_remote_origin(std::string_view text) {
  auto init = urlpattern::parse_a_constructor_string(text);
  if (!init) return unexpected("remote origin " + std::string(text) + ": " + init.error().message);
  if (init->hostname && !init->port) init->port = "";
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  auto pattern = urlpattern::UrlPattern::create(urlpattern::UrlPatternInput(*init));
  if (!pattern) {
    return unexpected("remote origin " + std::string(text) + ": " + pattern.error().message);
  }
  return std::move(*pattern);
}

Result<AccessPolicy, std::string> resolve_access_policy(std::string_view game_host) {
  AccessPolicy policy;
  auto main_label = label_patterns({"main"});
  if (!main_label) return unexpected(main_label.error());
  auto remote = compile_remote_origin("https://" + std::string(game_host) + "/*");
  if (!remote) return unexpected(remote.error());

  auto& exit_entries = policy.admitted[std::string(kExitCommand)];
  exit_entries.push_back(PolicyEntry{std::nullopt, *main_label, {}, std::nullopt});
  exit_entries.push_back(PolicyEntry{std::move(*remote), *main_label, {}, std::nullopt});

  Scope opener_urls;
  for (std::string_view url : kOpenerUrlScope) {
    opener_urls.allowed.push_back(nlohmann::json{{"url", url}});
  }
  policy.global_scopes.emplace("opener", std::move(opener_urls));
  policy.catalogue = build_permission_catalogue();
  return policy;
}

std::vector<const PolicyEntry*> matching_entries(const AccessPolicy& policy,
                                                 std::string_view command, const url::Url& page,
                                                 std::string_view window_label,
                                                 std::string_view webview_label) {
  std::vector<const PolicyEntry*> kept;
  auto found = policy.admitted.find(command);
  if (found == policy.admitted.end()) return kept;
  const bool own_page = is_own_origin(page);
  for (const auto& entry : found->second) {
    if (!origin_matches(entry, page, own_page)) continue;
    if (any_matches(entry.webview_labels, webview_label) ||
        any_matches(entry.window_labels, window_label)) {
      kept.push_back(&entry);
    }
  }
  return kept;
}

Judgement judge(const AccessPolicy& policy, const JudgeInput& input) {
  const bool own_page = is_own_origin(input.page);
  auto entries = matching_entries(policy, input.command.text, input.page, input.window_label,
                                  input.webview_label);
  // The application defines no rules for its own commands, so own pages reach them ungated.
  const bool application_command = !input.command.group;
  const bool gated = !(application_command && own_page && !policy.application_rules);
  if (gated && input.command.text != kChannelFetchCommand && entries.empty()) {
    return Refused{"Command " + input.command.text + " not allowed by ACL"};
  }
  return Admitted{std::move(entries)};
}

}  // namespace orvane::bridge
