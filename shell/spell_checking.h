#pragma once

// Spell-checking of the text fields of every page of a web context, in the player's languages
// (shell/spell_languages.h) among the installed hunspell dictionaries.

typedef struct _WebKitWebContext WebKitWebContext;

namespace orvane::shell {

void use_spell_checking(WebKitWebContext* context);

}  // namespace orvane::shell
