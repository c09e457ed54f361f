#include "urlpattern/regexp_translation.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "urlpattern/unicode.h"

namespace orvane::urlpattern {

namespace {

// ECMAScript's WhiteSpace and LineTerminator code points, the set \s stands for.
constexpr std::string_view kEcmaWhitespace =
    "\\x{9}\\x{A}\\x{B}\\x{C}\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
    "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}";
constexpr std::string_view kEcmaWord = "a-zA-Z0-9_";
constexpr std::string_view kEcmaDigit = "0-9";
// "." without the s flag: anything but a line terminator.
constexpr std::string_view kEcmaDot = "[^\\x{A}\\x{D}\\x{2028}\\x{2029}]";

bool is_ascii_alnum(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool is_hex(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The characters an identity escape may name under the u and v flags.
bool is_syntax_character(char32_t c) {
  static constexpr std::u32string_view kSyntaxCharacters = U"^$\\.*+?()[]{}|/";
  return kSyntaxCharacters.find(c) != std::u32string_view::npos;
}
// Punctuators a v-flag class may escape besides the syntax characters.
bool is_class_set_reserved_punctuator(char32_t c) {
  static constexpr std::u32string_view kPunctuators = U"&-!#%,:;<=>@`~";
  return kPunctuators.find(c) != std::u32string_view::npos;
}

char32_t hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string hex_escape(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
  return buffer;
}

// A literal code point in ICU syntax: letters and digits as they are, everything else hex.
std::string literal(char32_t c) {
  if (is_ascii_alnum(c)) return std::string(1, static_cast<char>(c));
  if (c > 0x7F) {
    std::string out;
    append_utf8(out, c);
    return out;
  }
  return hex_escape(c);
}

class Translator {
 public:
  explicit Translator(std::string_view input) : in_(utf8_to_code_points(input)) {}

  Result<std::string> run() {
    if (!scan_groups()) return make_error(ErrorCode::kInvalidRegexp, error_);
    while (pos_ < in_.size()) {
      previous_ = last_;
      last_ = Emitted::kOther;
      if (!(class_depth_ > 0 ? step_in_class() : step_outside())) {
        return make_error(ErrorCode::kInvalidRegexp, error_);
      }
    }
    if (class_depth_ != 0) return make_error(ErrorCode::kInvalidRegexp, "unterminated class");
    return std::move(out_);
  }

 private:
  bool fail(std::string why) {
    error_ = std::move(why);
    return false;
  }
  bool at(std::size_t i, char32_t c) const { return i < in_.size() && in_[i] == c; }

  // The escapes shared by both contexts; `in_class` picks the spelling of class escapes.
  bool escape(bool in_class) {
    if (pos_ + 1 >= in_.size()) return fail("trailing backslash");
    const char32_t c = in_[pos_ + 1];
    pos_ += 2;
    auto set = [&](std::string_view body, bool negated) {
      out_ += negated ? "[^" : "[";
      out_ += body;
      out_ += "]";
    };
    switch (c) {
      case 'd':
        set(kEcmaDigit, false);
        return true;
      case 'D':
        set(kEcmaDigit, true);
        return true;
      case 'w':
        set(kEcmaWord, false);
        return true;
      case 'W':
        set(kEcmaWord, true);
        return true;
      case 's':
        set(kEcmaWhitespace, false);
        return true;
      case 'S':
        set(kEcmaWhitespace, true);
        return true;
      case 'b':
        if (in_class) {
          out_ += "\\x{8}";
        } else {
          out_ += "(?:(?<=[a-zA-Z0-9_])(?![a-zA-Z0-9_])|(?<![a-zA-Z0-9_])(?=[a-zA-Z0-9_]))";
        }
        return true;
      case 'B':
        if (in_class) return fail("\\B in a class");
        out_ += "(?:(?<=[a-zA-Z0-9_])(?=[a-zA-Z0-9_])|(?<![a-zA-Z0-9_])(?![a-zA-Z0-9_]))";
        return true;
      case 'f':
        out_ += "\\x{C}";
        return true;
      case 'n':
        out_ += "\\x{A}";
        return true;
      case 'r':
        out_ += "\\x{D}";
        return true;
      case 't':
        out_ += "\\x{9}";
        return true;
      case 'v':
        out_ += "\\x{B}";
        return true;
      case '0':
        if (pos_ < in_.size() && is_ascii_digit(in_[pos_])) return fail("octal escape");
        out_ += "\\x{0}";
        return true;
      case 'c': {
        if (pos_ >= in_.size()) return fail("incomplete \\c escape");
        const char32_t letter = in_[pos_];
        if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) {
          return fail("invalid \\c escape");
        }
        ++pos_;
        out_ += hex_escape(letter % 32);
        return true;
      }
      case 'x': {
        if (pos_ + 1 >= in_.size() || !is_hex(in_[pos_]) || !is_hex(in_[pos_ + 1])) {
          return fail("invalid \\x escape");
        }
        out_ += "\\x{";
        out_ += static_cast<char>(in_[pos_]);
        out_ += static_cast<char>(in_[pos_ + 1]);
        out_ += "}";
        pos_ += 2;
        return true;
      }
      case 'u':
        return unicode_escape();
      case 'p':
      case 'P': {
        // Property names are ASCII letters, digits, '_' and '='; ICU knows the ECMAScript ones.
        if (!at(pos_, '{')) return fail("\\p without braces");
        std::size_t end = pos_ + 1;
        while (end < in_.size() && in_[end] != '}') {
          const char32_t p = in_[end];
          if (!is_ascii_alnum(p) && p != '_' && p != '=') return fail("invalid property name");
          ++end;
        }
        if (end >= in_.size() || end == pos_ + 1) return fail("invalid property escape");
        out_ += '\\';
        out_ += static_cast<char>(c);
        for (std::size_t i = pos_; i <= end; ++i) out_ += static_cast<char>(in_[i]);
        pos_ = end + 1;
        return true;
      }
      case 'k': {
        // Named groups become numbered ones (see group_opener), so a named back-reference
        // becomes a numbered one too.
        if (in_class) return fail("\\k in a class");
        if (!at(pos_, '<')) return fail("invalid \\k escape");
        const std::size_t close = in_.find(U'>', pos_ + 1);
        if (close == std::u32string::npos || close == pos_ + 1) return fail("invalid \\k escape");
        const std::u32string name = in_.substr(pos_ + 1, close - pos_ - 1);
        std::size_t number = 0;
        for (const auto& [group_name, group_number] : group_names_) {
          if (group_name == name) number = group_number;
        }
        if (number == 0) return fail("\\k names no group");
        out_ += "(?:\\" + std::to_string(number) + ")";
        pos_ = close + 1;
        return true;
      }
      default:
        break;
    }
    if (c >= '1' && c <= '9') {
      if (in_class) return fail("back-reference in a class");
      std::size_t number = c - '0';
      while (pos_ < in_.size() && is_ascii_digit(in_[pos_])) {
        number = number * 10 + (in_[pos_++] - '0');
        if (number > group_count_) break;
      }
      if (number > group_count_) return fail("back-reference to a missing group");
      // Grouped, so that a digit written after it stays a literal digit.
      out_ += "(?:\\" + std::to_string(number) + ")";
      return true;
    }
    if (is_syntax_character(c) || (in_class && is_class_set_reserved_punctuator(c))) {
      out_ += hex_escape(c);
      return true;
    }
    return fail("invalid escape \\" + code_points_to_utf8(std::u32string(1, c)));
  }

  bool unicode_escape() {
    // After "\u": either {hex...} or four hex digits (a surrogate pair joins into one).
    auto read4 = [&](std::size_t from, char32_t& value) {
      if (from + 4 > in_.size()) return false;
      value = 0;
      for (std::size_t i = from; i < from + 4; ++i) {
        if (!is_hex(in_[i])) return false;
        value = value * 16 + hex_value(in_[i]);
      }
      return true;
    };
    if (at(pos_, '{')) {
      std::size_t end = pos_ + 1;
      char32_t value = 0;
      while (end < in_.size() && is_hex(in_[end])) {
        value = value * 16 + hex_value(in_[end]);
        if (value > 0x10FFFF) return fail("\\u{} escape out of range");
        ++end;
      }
      if (end == pos_ + 1 || !at(end, '}')) return fail("invalid \\u{} escape");
      pos_ = end + 1;
      out_ += hex_escape(value);
      return true;
    }
    char32_t value = 0;
    if (!read4(pos_, value)) return fail("invalid \\u escape");
    pos_ += 4;
    if (value >= 0xD800 && value <= 0xDBFF && at(pos_, '\\') && at(pos_ + 1, 'u')) {
      char32_t low = 0;
      if (read4(pos_ + 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
        value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
        pos_ += 6;
      }
    }
    out_ += hex_escape(value);
    return true;
  }

  // "(" and what follows it. Lookarounds and non-capturing groups keep their spelling; a named
  // group becomes a plain capturing group, since ICU only takes ASCII names and the numbering
  // stays the same either way.
  bool group_opener() {
    if (!at(pos_ + 1, '?')) {
      out_ += '(';
      ++pos_;
      return true;
    }
    if (at(pos_ + 2, ':') || at(pos_ + 2, '=') || at(pos_ + 2, '!')) {
      out_ += "(?";
      out_ += static_cast<char>(in_[pos_ + 2]);
      pos_ += 3;
      return true;
    }
    if (at(pos_ + 2, '<') && (at(pos_ + 3, '=') || at(pos_ + 3, '!'))) {
      out_ += "(?<";
      out_ += static_cast<char>(in_[pos_ + 3]);
      pos_ += 4;
      return true;
    }
    if (at(pos_ + 2, '<')) {
      const std::size_t close = in_.find(U'>', pos_ + 3);
      if (close == std::u32string::npos || close == pos_ + 3) return fail("invalid group name");
      for (std::size_t i = pos_ + 3; i < close; ++i) {
        if (!is_valid_name_code_point(in_[i], i == pos_ + 3)) return fail("invalid group name");
      }
      out_ += '(';
      pos_ = close + 1;
      return true;
    }
    return fail("unsupported group syntax");
  }

  // Counts the capturing groups and numbers the named ones, so that back-references (which may
  // come before their group) can be written as numbers.
  bool scan_groups() {
    int depth = 0;
    for (std::size_t i = 0; i < in_.size(); ++i) {
      const char32_t c = in_[i];
      if (c == '\\') {
        ++i;
        continue;
      }
      if (depth > 0) {
        if (c == '[') ++depth;
        if (c == ']') --depth;
        continue;
      }
      if (c == '[') {
        ++depth;
        continue;
      }
      if (c != '(') continue;
      if (!at(i + 1, '?')) {
        ++group_count_;
      } else if (at(i + 2, '<') && !at(i + 3, '=') && !at(i + 3, '!')) {
        ++group_count_;
        const std::size_t close = in_.find(U'>', i + 3);
        if (close == std::u32string::npos) return fail("invalid group name");
        std::u32string name = in_.substr(i + 3, close - i - 3);
        for (const auto& entry : group_names_) {
          if (entry.first == name) return fail("duplicate group name");
        }
        group_names_.emplace_back(std::move(name), group_count_);
      }
    }
    return true;
  }

  bool step_outside() {
    const char32_t c = in_[pos_];
    switch (c) {
      case '\\':
        return escape(false);
      case '.':
        out_ += kEcmaDot;
        ++pos_;
        return true;
      case '$':
        out_ += "\\z";
        ++pos_;
        return true;
      case '[':
        if (at(pos_ + 1, ']')) {
          out_ += "(?!)";
          pos_ += 2;
          return true;
        }
        if (at(pos_ + 1, '^') && at(pos_ + 2, ']')) {
          out_ += "[\\x{0}-\\x{10FFFF}]";
          pos_ += 3;
          return true;
        }
        return open_class();
      case ']':
      case '}':
        return fail("lone bracket");
      case '(':
        return group_opener();
      case '{': {
        // Only a quantifier may use braces under the u and v flags.
        std::size_t end = pos_ + 1;
        bool digits = false;
        while (end < in_.size() && (is_ascii_digit(in_[end]) || in_[end] == ',')) {
          digits = digits || is_ascii_digit(in_[end]);
          ++end;
        }
        if (!digits || !at(end, '}') || in_[pos_ + 1] == ',') return fail("lone brace");
        if (!quantifier()) return false;
        for (std::size_t i = pos_; i <= end; ++i) out_ += static_cast<char>(in_[i]);
        pos_ = end + 1;
        return true;
      }
      case '*':
      case '+':
      case '?':
        if (!quantifier()) return false;
        out_ += static_cast<char>(c);
        ++pos_;
        return true;
      case '^':
      case ')':
      case '|':
        out_ += static_cast<char>(c);
        ++pos_;
        return true;
      default:
        out_ += literal(c);
        ++pos_;
        return true;
    }
  }

  // ECMAScript takes one "?" after a quantifier (lazy) and nothing more; ICU would read "a*+" or
  // "a*?+" as possessive, so a second quantifier is rejected here as ECMAScript rejects it.
  bool quantifier() {
    if (previous_ == Emitted::kQuantifier && in_[pos_] == '?') {
      last_ = Emitted::kLazyQuantifier;
      return true;
    }
    if (previous_ != Emitted::kOther) return fail("nothing to repeat");
    last_ = Emitted::kQuantifier;
    return true;
  }

  bool open_class() {
    ++pos_;
    out_ += '[';
    ++class_depth_;
    if (at(pos_, '^')) {
      out_ += '^';
      ++pos_;
    }
    return true;
  }

  bool step_in_class() {
    const char32_t c = in_[pos_];
    switch (c) {
      case '\\':
        if (at(pos_ + 1, 'q')) return fail("\\q{} strings are not supported");
        return escape(true);
      case '[':
        if (at(pos_ + 1, ']')) return fail("empty nested class");
        return open_class();
      case ']':
        out_ += ']';
        ++pos_;
        --class_depth_;
        return true;
      case '-':
        // A range ("a-z") or the v flag's difference ("--"); ICU spells both the same way.
        if (at(pos_ + 1, '-')) {
          out_ += "--";
          pos_ += 2;
          return true;
        }
        out_ += '-';
        ++pos_;
        return true;
      case '&':
        if (at(pos_ + 1, '&')) {
          out_ += "&&";
          pos_ += 2;
          return true;
        }
        out_ += hex_escape(c);
        ++pos_;
        return true;
      case '(':
      case ')':
      case '{':
      case '}':
      case '/':
      case '|':
        return fail("unescaped syntax character in a class");
      default:
        out_ += literal(c);
        ++pos_;
        return true;
    }
  }

  std::u32string in_;
  std::size_t pos_ = 0;
  int class_depth_ = 0;
  std::string out_;
  std::string error_;
  std::size_t group_count_ = 0;
  // What the previous and the current step wrote, for the quantifier check.
  enum class Emitted { kOther, kQuantifier, kLazyQuantifier };
  Emitted previous_ = Emitted::kOther;
  Emitted last_ = Emitted::kOther;
  std::vector<std::pair<std::u32string, std::size_t>> group_names_;
};

}  // namespace

Result<std::string> translate_regexp_to_icu(std::string_view ecmascript) {
  return Translator(ecmascript).run();
}

}  // namespace orvane::urlpattern
