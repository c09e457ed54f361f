#pragma once

// Which languages text fields are spell-checked in: the player's, from the locale, among those a
// dictionary is installed for; French, the game's language, when none of them fits. Plain data
// in, names out.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::shell {

// At most this many dictionaries are loaded: each costs memory, and a word is only marked when
// every one of them misses it.
inline constexpr std::size_t kMaxSpellLanguages = 3;
inline constexpr std::string_view kFallbackSpellLanguage = "fr_FR";

// `locale_names`: the locale's language names in order of preference, as GLib gives them
// (g_get_language_names: "fr_CA.UTF-8", "fr_CA", "fr.UTF-8", "fr", "C"). `has_dictionary`:
// whether a dictionary of that name ("fr_CA", "fr") is installed. A language is taken under the
// name of its dictionary, the territory's first, else the language's alone.
std::vector<std::string> spell_checking_languages(
    const std::vector<std::string>& locale_names,
    const std::function<bool(std::string_view)>& has_dictionary);

}  // namespace orvane::shell
