#pragma once

// A request the web engine makes to one of the application's custom URI schemes, as plain data
// plus the two things a handler may do with it: read its body and answer it.
//
// A request that every handler has let go without an answer is ended by the shell as a failed
// load: the page sees a network error, never a response. The engine would otherwise keep the
// request, its body and the page's side of it for as long as the page lives, so a frame that
// sends requests a handler refuses to answer would grow the client without bound.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/headers.h"

namespace orvane::shell {

struct SchemeResponse {
  int status = 200;
  std::optional<std::string> content_type;
  Headers headers;
  std::string body;  // bytes
};

class SchemeRequest {
 public:
  struct Source;  // the engine's request; defined by the shell

  explicit SchemeRequest(std::shared_ptr<Source> source);

  // Null methods (about:blank and srcdoc frames) read as "".
  const std::string& method() const { return method_; }
  const std::string& uri() const { return uri_; }
  // The path as the engine gives it, still percent-encoded.
  const std::string& path() const { return path_; }
  const Headers& headers() const { return headers_; }
  // The label of the web view that made the request; empty when it is gone.
  const std::string& webview_label() const { return webview_label_; }

  // The whole request body, or nullopt when it is longer than limit bytes (reading stops just
  // past the limit). Main thread only. Read it only when the request deserves it: the engine
  // crashes on some bodies (Blob), so untrusted requests must be judged first.
  std::optional<std::string> read_body(std::size_t limit) const;

  // Answers the request. Main thread only; a second answer is ignored.
  void respond(SchemeResponse response) const;
  // Fails the request with an error message instead of a response. Main thread only.
  void fail(const std::string& message) const;

 private:
  std::shared_ptr<Source> source_;
  std::string method_;
  std::string uri_;
  std::string path_;
  Headers headers_;
  std::string webview_label_;
};

}  // namespace orvane::shell
