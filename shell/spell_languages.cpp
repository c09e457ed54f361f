#include "shell/spell_languages.h"

#include <algorithm>
#include <optional>

namespace orvane::shell {
namespace {

bool all_of(std::string_view text, bool (*predicate)(char)) {
  return std::all_of(text.begin(), text.end(), predicate);
}
bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool upper(char c) { return c >= 'A' && c <= 'Z'; }

struct Language {
  std::string language;   // "fr"
  std::string territory;  // "CA", or empty
};

// "fr_CA.UTF-8@euro" → {fr, CA}; nothing for C, POSIX and anything that is no language name.
std::optional<Language> parse(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  const auto underscore = name.find('_');
  const std::string_view language = name.substr(0, underscore);
  const std::string_view territory =
      underscore == std::string_view::npos ? std::string_view() : name.substr(underscore + 1);
  if (language.size() < 2 || language.size() > 3 || !all_of(language, lower)) return std::nullopt;
  if (underscore != std::string_view::npos &&
      (territory.size() != 2 || !all_of(territory, upper))) {
    return std::nullopt;
  }
  return Language{std::string(language), std::string(territory)};
}

}  // namespace

std::vector<std::string> spell_checking_languages(
    const std::vector<std::string>& locale_names,
    const std::function<bool(std::string_view)>& has_dictionary) {
  std::vector<std::string> chosen;
  std::vector<std::string> languages_taken;  // one dictionary per language
  for (const std::string& name : locale_names) {
    if (chosen.size() == kMaxSpellLanguages) break;
    auto parsed = parse(name);
    if (!parsed) continue;
    if (std::find(languages_taken.begin(), languages_taken.end(), parsed->language) !=
        languages_taken.end()) {
      continue;
    }
    std::string dictionary;
    if (!parsed->territory.empty()) {
      const std::string full = parsed->language + "_" + parsed->territory;
      if (has_dictionary(full)) dictionary = full;
    }
    if (dictionary.empty() && has_dictionary(parsed->language)) dictionary = parsed->language;
    if (dictionary.empty()) continue;
    chosen.push_back(dictionary);
    languages_taken.push_back(parsed->language);
  }
  if (chosen.empty()) chosen.emplace_back(kFallbackSpellLanguage);
  return chosen;
}

}  // namespace orvane::shell
