#pragma once

// MIME types as the WHATWG MIME Sniffing Standard parses and serialises them: the rules
// browsers apply to Content-Type values, including their forgiving treatment of bad parameters.
//
// Input is UTF-8. The standard works on code points, so the text is decoded first; an ill-formed
// byte becomes U+FFFD, which no type, subtype or parameter accepts. Parameter values may hold
// U+0080..U+00FF (written back as UTF-8), so serialise() output is always well-formed UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvane::mime {

enum class Error {
  kInvalidType,     // empty, or not solely HTTP token code points, before the '/'
  kMissingSlash,    // no '/' after the type
  kInvalidSubtype,  // empty, or not solely HTTP token code points, after the '/'
};

template <class T>
using Result = orvane::Result<T, Error>;

class MimeType {
 public:
  struct Parameter {
    std::string name;   // ASCII-lowercased; solely HTTP token code points
    std::string value;  // UTF-8; solely HTTP quoted-string token code points
  };

  // ASCII-lowercased HTTP tokens, never empty. Build one with parse().
  const std::string& type() const { return type_; }
  const std::string& subtype() const { return subtype_; }
  // In the order first seen; a name appears at most once.
  const std::vector<Parameter>& parameters() const { return parameters_; }

  // The value of parameter `name` (give it lowercased), or nullopt.
  std::optional<std::string_view> parameter(std::string_view name) const;

  // "type/subtype", without parameters.
  std::string essence() const;

  // The standard's serialisation: parameters in order, values quoted when they are empty or not
  // solely token code points. parse(serialize()) gives back the same MIME type.
  std::string serialize() const;

 private:
  friend Result<MimeType> parse(std::string_view text);
  MimeType() = default;

  std::string type_;
  std::string subtype_;
  std::vector<Parameter> parameters_;
};

// The standard's "parse a MIME type". Invalid parameters are dropped, not errors; only a bad
// type or subtype makes the whole text fail.
Result<MimeType> parse(std::string_view text);

}  // namespace orvane::mime
