#pragma once

// The basic URL parser. Internal to the URL library; Url befriends Parser so the state machine
// can write the record's fields directly.

#include <optional>
#include <string_view>

#include "url/url.h"

namespace orvane::url {

class Parser {
 public:
  // Runs the basic URL parser on `input` into `url`. Without an override, `url` must be blank.
  // Returns false on failure; true also covers the early "return" steps of an override parse.
  static bool run(std::string_view input, const Url* base, Url& url,
                  std::optional<State> state_override);
};

}  // namespace orvane::url
