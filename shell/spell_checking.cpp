#include "shell/spell_checking.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "shell/spell_languages.h"

namespace orvane::shell {
namespace {

namespace fs = std::filesystem;

// Where the engine's spelling library (Enchant, through its hunspell provider) finds
// dictionaries: the user's own, then the system's.
std::vector<fs::path> dictionary_folders() {
  return {fs::path(g_get_user_config_dir()) / "enchant" / "hunspell", "/usr/share/hunspell",
          "/usr/share/myspell", "/usr/share/myspell/dicts"};
}

// The names of the installed dictionaries ("fr_FR" for fr_FR.dic with its fr_FR.aff).
std::set<std::string, std::less<>> installed_dictionaries() {
  std::set<std::string, std::less<>> names;
  for (const fs::path& folder : dictionary_folders()) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const fs::path& file = it->path();
      if (file.extension() != ".dic") continue;
      fs::path affixes = file;
      affixes.replace_extension(".aff");
      if (fs::exists(affixes, error)) names.insert(file.stem().string());
    }
  }
  return names;
}

}  // namespace

void use_spell_checking(WebKitWebContext* context) {
  std::vector<std::string> locale_names;
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) {
    locale_names.emplace_back(*name);
  }
  const auto installed = installed_dictionaries();
  const auto languages = spell_checking_languages(
      locale_names, [&](std::string_view name) { return installed.count(name) != 0; });
  std::vector<const gchar*> list;
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  // The languages first: with spell-checking turned on before them, the web process was seen to
  // check in the default language (English) whatever came after.
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace orvane::shell
