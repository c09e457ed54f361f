#include "mime/mime_type.h"

#include <algorithm>

#include "utf8/utf8.h"

namespace orvane::mime {
namespace {

// Decodes UTF-8 into code points; each byte of an ill-formed sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded d = utf8::decode_at(text, pos);
    out += d.code_point;
    pos += d.well_formed ? d.length : 1;
  }
  return out;
}

bool is_http_whitespace(char32_t c) { return c == '\n' || c == '\r' || c == '\t' || c == ' '; }

bool is_ascii_alphanumeric(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_http_token_code_point(char32_t c) {
  constexpr std::u32string_view kSymbols = U"!#$%&'*+-.^_`|~";
  return is_ascii_alphanumeric(c) || kSymbols.find(c) != std::u32string_view::npos;
}

bool is_http_quoted_string_token_code_point(char32_t c) {
  return c == '\t' || (c >= 0x20 && c <= 0x7E) || (c >= 0x80 && c <= 0xFF);
}

template <class Predicate>
bool solely(std::u32string_view s, Predicate predicate) {
  return std::all_of(s.begin(), s.end(), predicate);
}

bool solely_token(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return is_http_token_code_point(static_cast<unsigned char>(c));
  });
}

std::u32string ascii_lowercase(std::u32string_view s) {
  std::u32string out(s);
  for (char32_t& c : out) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  }
  return out;
}

std::u32string_view trim_trailing_whitespace(std::u32string_view s) {
  while (!s.empty() && is_http_whitespace(s.back())) s.remove_suffix(1);
  return s;
}

// A position in the decoded input, after the standard's "position variable".
class Cursor {
 public:
  explicit Cursor(std::u32string_view input) : input_(input) {}

  bool past_end() const { return pos_ >= input_.size(); }
  char32_t current() const { return input_[pos_]; }
  void advance() { ++pos_; }

  template <class Predicate>
  std::u32string_view collect(Predicate predicate) {
    std::size_t start = pos_;
    while (pos_ < input_.size() && predicate(input_[pos_])) ++pos_;
    return input_.substr(start, pos_ - start);
  }

  std::u32string_view collect_until(std::u32string_view stops) {
    return collect([stops](char32_t c) { return stops.find(c) == std::u32string_view::npos; });
  }

  // Fetch's "collect an HTTP quoted string" with the extract-value flag set; the cursor is on
  // the opening '"'.
  std::u32string collect_quoted_string_value() {
    std::u32string value;
    advance();
    while (true) {
      value += collect_until(U"\"\\");
      if (past_end()) break;
      char32_t quote_or_backslash = current();
      advance();
      if (quote_or_backslash == '\\') {
        if (past_end()) {
          value += U'\\';
          break;
        }
        value += current();
        advance();
      } else {
        break;  // the closing '"'
      }
    }
    return value;
  }

 private:
  std::u32string_view input_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::string_view> MimeType::parameter(std::string_view name) const {
  for (const Parameter& p : parameters_) {
    if (p.name == name) return p.value;
  }
  return std::nullopt;
}

std::string MimeType::essence() const { return type_ + '/' + subtype_; }

std::string MimeType::serialize() const {
  // 1. Let serialization be type, "/", subtype.
  std::string out = essence();
  // 2. For each parameter: ";", name, "=", and the value, quoted unless it is a non-empty token.
  for (const Parameter& p : parameters_) {
    out += ';';
    out += p.name;
    out += '=';
    if (!p.value.empty() && solely_token(p.value)) {
      out += p.value;
      continue;
    }
    out += '"';
    for (char c : p.value) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

Result<MimeType> parse(std::string_view text) {
  std::u32string decoded = decode_utf8(text);
  std::u32string_view input = decoded;

  // 1. Remove any leading and trailing HTTP whitespace from input.
  while (!input.empty() && is_http_whitespace(input.front())) input.remove_prefix(1);
  input = trim_trailing_whitespace(input);

  // 2. Let position be a position variable for input, initially pointing at the start.
  Cursor cursor(input);

  // 3-4. Collect the type up to '/'; it must be a non-empty token.
  std::u32string_view type = cursor.collect_until(U"/");
  if (type.empty() || !solely(type, is_http_token_code_point)) {
    return orvane::unexpected(Error::kInvalidType);
  }
  // 5. If position is past the end of input, return failure.
  if (cursor.past_end()) return orvane::unexpected(Error::kMissingSlash);
  // 6. Advance position by 1 (skipping past '/').
  cursor.advance();

  // 7-9. Collect the subtype up to ';', drop trailing whitespace; it must be a non-empty token.
  std::u32string_view subtype = trim_trailing_whitespace(cursor.collect_until(U";"));
  if (subtype.empty() || !solely(subtype, is_http_token_code_point)) {
    return orvane::unexpected(Error::kInvalidSubtype);
  }

  // 10. Let mimeType be a new MIME type record with type and subtype in ASCII lowercase.
  MimeType mime_type;
  mime_type.type_ = utf8::encode(ascii_lowercase(type));
  mime_type.subtype_ = utf8::encode(ascii_lowercase(subtype));

  // 11. While position is not past the end of input:
  while (!cursor.past_end()) {
    // 11.1. Advance position by 1 (skipping past ';').
    cursor.advance();
    // 11.2. Collect a sequence of code points that are HTTP whitespace.
    cursor.collect(is_http_whitespace);
    // 11.3-4. Collect the parameter name up to ';' or '=', in ASCII lowercase.
    std::u32string name = ascii_lowercase(cursor.collect_until(U";="));
    // 11.5. If position is not past the end: a ';' starts the next parameter; otherwise skip
    // the '='.
    if (!cursor.past_end()) {
      if (cursor.current() == ';') continue;
      cursor.advance();
    }
    // 11.6. If position is past the end of input, then break.
    if (cursor.past_end()) break;

    // 11.7-9. The value: a quoted string (anything after it up to ';' is dropped), or the
    // code points up to ';' without trailing whitespace, which must then be non-empty.
    std::u32string value;
    if (cursor.current() == '"') {
      value = cursor.collect_quoted_string_value();
      cursor.collect_until(U";");
    } else {
      value = trim_trailing_whitespace(cursor.collect_until(U";"));
      if (value.empty()) continue;
    }

    // 11.10. Keep the parameter if the name is a non-empty token, the value is solely quoted-
    // string token code points, and the name is not already there.
    std::string name_utf8 = utf8::encode(name);
    if (!name.empty() && solely(name, is_http_token_code_point) &&
        solely(value, is_http_quoted_string_token_code_point) &&
        !mime_type.parameter(name_utf8).has_value()) {
      mime_type.parameters_.push_back({std::move(name_utf8), utf8::encode(value)});
    }
  }

  // 12. Return mimeType.
  return mime_type;
}

}  // namespace orvane::mime
