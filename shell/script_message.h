#pragma once

// A message a page posted to a script message handler, read only as far as the reader asks.
//
// Any frame of the page can post to the handler, as often and as long as it likes. The engine
// hands over the posted value whole; the reader learns its length before anything copies it, and
// copies the text only when it is short enough, or just its head.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::shell {

class ScriptMessage {
 public:
  virtual ~ScriptMessage() = default;

  // The text's length in UTF-16 code units, learnt without copying it. Its UTF-8 form is at
  // least this many bytes long. A posted value that is not a string counts as empty text.
  virtual std::size_t length() const = 0;

  // The whole text as UTF-8, when that is at most `max_bytes` long; nothing longer is copied.
  virtual std::optional<std::string> text(std::size_t max_bytes) const = 0;

  // The text's first `count` UTF-16 code units, as UTF-8.
  virtual std::string head(std::size_t count) const = 0;
};

// A message that is already text: for callers that have one, and for tests.
class TextMessage final : public ScriptMessage {
 public:
  explicit TextMessage(std::string_view text) : text_(text) {}

  std::size_t length() const override;
  std::optional<std::string> text(std::size_t max_bytes) const override;
  std::string head(std::size_t count) const override;

 private:
  std::string_view text_;
};

}  // namespace orvane::shell
