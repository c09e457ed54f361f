#pragma once

// The one error type of the URL Pattern library. Every failure the standard reports as a
// TypeError (or a RegExp SyntaxError turned into one) comes back as one of these values.

#include <string>

#include "base/result.h"

namespace orvane::urlpattern {

enum class ErrorCode {
  kInvalidPattern,      // the pattern string did not tokenize or parse
  kInvalidRegexp,       // a regexp group is not a valid (or supported) regular expression
  kInvalidComponent,    // a component value failed canonicalisation
  kInvalidBaseUrl,      // a base URL did not parse
  kMissingProtocol,     // a constructor string with neither a protocol nor a base URL
  kUnexpectedBaseUrl,   // a base URL given together with a URLPatternInit
  kMatchLimitExceeded,  // a regexp ran past the time or stack limit while matching
};

struct Error {
  ErrorCode code = ErrorCode::kInvalidPattern;
  std::string message;
};

template <class T>
using Result = orvane::Result<T, Error>;

inline Unexpected<Error> make_error(ErrorCode code, std::string message) {
  return unexpected(Error{code, std::move(message)});
}

}  // namespace orvane::urlpattern
