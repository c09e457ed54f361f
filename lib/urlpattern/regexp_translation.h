#pragma once

// The standard builds ECMAScript regular expressions (with the "v" flag); matching here runs on
// ICU. This turns one ECMAScript pattern into ICU syntax with the same meaning, or an error for
// constructs ECMAScript rejects or ICU cannot express the same way.
//
// What changes: "." and the \d \w \s \b classes get their ECMAScript (ASCII / ECMAScript
// whitespace) sets instead of ICU's Unicode ones; "$" becomes \z (ICU's "$" also matches before
// a final line terminator); "[^]" and "[]" become an any-character set and a never-matching
// group; \v, \0 and \u{...} get ICU spellings; inside classes every literal punctuation
// character is written as \x{..} so ICU's set syntax (strings in braces, "[:name:]",
// whitespace) cannot reinterpret it. Named groups become plain capturing groups (ICU only takes
// ASCII names; the numbering is the same) and \k<name> the matching numbered back-reference.
//
// What ICU cannot express is an error: lookbehinds of unbounded length, \q{...} class strings
// and inline modifier groups such as "(?i:...)".

#include <string>
#include <string_view>

#include "urlpattern/error.h"

namespace orvane::urlpattern {

Result<std::string> translate_regexp_to_icu(std::string_view ecmascript);

}  // namespace orvane::urlpattern
