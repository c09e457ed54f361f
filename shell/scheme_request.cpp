#include "shell/scheme_request.h"

#include "shell/scheme_request_source.h"

namespace orvane::shell {

namespace {

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

SchemeRequest::SchemeRequest(std::shared_ptr<Source> source) : source_(std::move(source)) {
  WebKitURISchemeRequest* request = source_->request.get();
  method_ = text_or_empty(webkit_uri_scheme_request_get_http_method(request));
  uri_ = text_or_empty(webkit_uri_scheme_request_get_uri(request));
  path_ = text_or_empty(webkit_uri_scheme_request_get_path(request));
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      headers_.emplace_back(text_or_empty(name), text_or_empty(value));
    }
  }
  webview_label_ = source_->webview_label;
}

std::optional<std::string> SchemeRequest::read_body(std::size_t limit) const {
  std::string body;
  auto stream =
      GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(source_->request.get()));
  if (!stream) return body;
  char buffer[16384];
  for (;;) {
    const gssize got = g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, nullptr);
    if (got <= 0) break;
    body.append(buffer, static_cast<std::size_t>(got));
    if (body.size() > limit) return std::nullopt;
  }
  return body;
}

void SchemeRequest::respond(SchemeResponse response) const {
  if (source_->answered) return;
  source_->answered = true;

  const std::size_t length = response.body.size();
  auto* data = new std::string(std::move(response.body));
  const auto bytes = GRef<GBytes>::adopt(g_bytes_new_with_free_func(
      data->data(), length, [](gpointer p) { delete static_cast<std::string*>(p); }, data));
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto answer = GRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (response.content_type) {
    webkit_uri_scheme_response_set_content_type(answer.get(), response.content_type->c_str());
    // Page scripts only see the type when it is also among the headers.
    soup_message_headers_replace(headers, "Content-Type", response.content_type->c_str());
  }
  for (const auto& [name, value] : response.headers) {
    // A value that is not visible ASCII is passed empty.
    soup_message_headers_append(headers, name.c_str(),
                                is_visible_ascii(value) ? value.c_str() : "");
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(source_->request.get(), answer.get());
}

void SchemeRequest::fail(const std::string& message) const {
  if (source_->answered) return;
  source_->answered = true;
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message.c_str()));
  webkit_uri_scheme_request_finish_error(source_->request.get(), error.get());
}

SchemeRequest::Source::~Source() {
  // The engine's request may only be touched on the main thread; one let go elsewhere (a task
  // dropped as the application ends) goes with the engine's own teardown.
  if (answered || !request || !g_main_context_is_owner(g_main_context_default())) return;
  GErrorPtr error(
      g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the request was not answered"));
  webkit_uri_scheme_request_finish_error(request.get(), error.get());
}

}  // namespace orvane::shell
