// The languages text fields are spell-checked in, from the locale's names as GLib gives them
// and the installed dictionaries.

#include "shell/spell_languages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::shell {
namespace {

using Names = std::vector<std::string>;

// What Debian's hunspell-fr and hunspell-en-us install.
const Names kDebianDictionaries = {"fr",    "fr_FR", "fr_BE", "fr_CA",
                                   "fr_CH", "fr_LU", "fr_MC", "en_US"};

struct Case {
  const char* name;
  Names locale;
  Names installed;
  Names expect;
};

const Case kCases[] = {
    {"FrenchOfFrance",
     {"fr_FR.UTF-8", "fr_FR", "fr.UTF-8", "fr", "C"},
     kDebianDictionaries,
     {"fr_FR"}},
    {"FrenchOfCanada",
     {"fr_CA.UTF-8", "fr_CA", "fr.UTF-8", "fr", "C"},
     kDebianDictionaries,
     {"fr_CA"}},
    {"AmericanEnglish",
     {"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"},
     kDebianDictionaries,
     {"en_US"}},
    {"CLocaleIsFrench", {"C"}, kDebianDictionaries, {"fr_FR"}},
    {"PosixLocaleIsFrench", {"POSIX", "C"}, kDebianDictionaries, {"fr_FR"}},
    {"CUtf8IsFrench", {"C.UTF-8", "C"}, kDebianDictionaries, {"fr_FR"}},
    {"NoNamesIsFrench", {}, kDebianDictionaries, {"fr_FR"}},
    {"NoDictionaryForTheLocaleIsFrench",
     {"de_DE.UTF-8", "de_DE", "de", "C"},
     kDebianDictionaries,
     {"fr_FR"}},
    {"NoDictionaryAtAllIsStillFrench", {"de_DE", "de"}, {}, {"fr_FR"}},
    {"TheLanguageAloneWhenTheTerritoryHasNone",
     {"fr_SN.UTF-8", "fr_SN", "fr", "C"},
     kDebianDictionaries,
     {"fr"}},
    {"SeveralLanguagesInOrder",
     {"de_CH.UTF-8", "de_CH", "de", "fr_CH.UTF-8", "fr_CH", "fr", "en_US", "en", "C"},
     kDebianDictionaries,
     {"fr_CH", "en_US"}},
    {"OneDictionaryPerLanguage", {"fr_BE", "fr_FR", "fr"}, kDebianDictionaries, {"fr_BE"}},
    {"AtMostThree",
     {"fr_FR", "en_US", "de_DE", "es_ES", "it_IT"},
     {"fr_FR", "en_US", "de_DE", "es_ES", "it_IT"},
     {"fr_FR", "en_US", "de_DE"}},
    {"ModifierAndCodesetAreLeftOut",
     {"ca_ES.UTF-8@valencia", "ca_ES@valencia"},
     {"ca_ES"},
     {"ca_ES"}},
    {"ThreeLetterLanguage", {"ast_ES.UTF-8", "ast_ES", "ast"}, {"ast"}, {"ast"}},
    {"NoLanguageNamesAreLeftOut",
     {"", "_", "F", "FR_fr", "fr_F", "fr_FRA", "francais", "fr-FR", "../fr_FR", "fr_FR/x"},
     kDebianDictionaries,
     {"fr_FR"}},
    {"AHostileNameReachesNoDictionaryLookUp", {"fr_FR/../../etc/passwd"}, {"fr_FR"}, {"fr_FR"}},
};

class SpellLanguages : public ::testing::TestWithParam<Case> {};

TEST_P(SpellLanguages, Chooses) {
  const Case& c = GetParam();
  std::vector<std::string> asked;
  const auto chosen = spell_checking_languages(c.locale, [&](std::string_view name) {
    asked.emplace_back(name);
    return std::find(c.installed.begin(), c.installed.end(), name) != c.installed.end();
  });
  EXPECT_EQ(chosen, c.expect);
  // Only names of the form ll or ll_TT are ever looked up.
  for (const auto& name : asked) {
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
              std::string::npos)
        << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SpellLanguages, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane::shell
