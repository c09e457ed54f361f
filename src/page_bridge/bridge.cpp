#include "page_bridge/bridge.h"

#include <chrono>
#include <cstdio>

#include "page_bridge/invoke_key.h"
#include "page_bridge/names.h"
#include "page_bridge/request_decoding.h"
#include "page_bridge/scripts.h"
#include "shell/js_string.h"
#include "shell/log_text.h"

namespace orvane::bridge {
namespace {

std::string replace_token(std::string_view text, std::string_view token, std::string_view value) {
  std::string out(text);
  for (auto at = out.find(token); at != std::string::npos;
       at = out.find(token, at + value.size())) {
    out.replace(at, token.size(), value);
  }
  return out;
}

constexpr const char* kRunCallback =
    "const internals = window.__ORVANE_INTERNALS__;"
    " if (internals) internals.runCallback(Number(id), JSON.parse(value));";

// JSON text of an answer for the page; raw bytes become an array of their values.
std::string script_value(const Body& value) {
  if (const auto* bytes = std::get_if<std::string>(&value)) {
    nlohmann::json array = nlohmann::json::array();
    for (unsigned char c : *bytes) array.push_back(c);
    return array.dump();
  }
  return std::get<nlohmann::json>(value).dump(-1, ' ', true,
                                              nlohmann::json::error_handler_t::replace);
}

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The command name is the page's text: escaped and cut, so the line stays one line of ours.
void note_wrong_key(std::string_view command) {
  std::fprintf(stderr, "orvane: dropped a bridge request for %s: wrong invoke key\n",
               shell::log_text(command).c_str());
}

void note_unreported(std::uint64_t count) {
  std::fprintf(stderr, "orvane: dropped %llu more bridge requests without this run's key\n",
               static_cast<unsigned long long>(count));
}

shell::SchemeResponse with_cors(shell::SchemeResponse response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  response.headers.emplace_back("Access-Control-Expose-Headers", std::string(kResponseHeader));
  return response;
}

shell::SchemeResponse plain_text(int status, std::string text) {
  return with_cors(shell::SchemeResponse{status, "text/plain", {}, std::move(text)});
}

shell::SchemeResponse scheme_answer(const Answer& answer) {
  shell::SchemeResponse response;
  response.status = 200;
  response.headers.emplace_back(std::string(kResponseHeader), answer.ok ? "ok" : "error");
  if (const auto* bytes = std::get_if<std::string>(&answer.value)) {
    response.content_type = "application/octet-stream";
    response.body = *bytes;
  } else {
    response.content_type = "application/json";
    response.body = json_text(std::get<nlohmann::json>(answer.value));
  }
  return with_cors(std::move(response));
}

}  // namespace

Bridge::Bridge(std::string invoke_key, AccessPolicy policy, CommandTable commands)
    : invoke_key_(std::move(invoke_key)),
      policy_(std::move(policy)),
      commands_(std::move(commands)) {}

bool Bridge::carries_key(std::string_view key, std::string_view command) const {
  if (key_matches(key, invoke_key_)) return true;
  // Any frame can send these as fast as it likes: a few lines, then a count now and then.
  const shell::RefusalNote note = refusals_.note(std::chrono::steady_clock::now());
  if (note.unreported) note_unreported(*note.unreported);
  if (note.own_line) note_wrong_key(command);
  return false;
}

void Bridge::on_scheme_request(const shell::App& app, const shell::SchemeRequest& request) const {
  if (request.method() == "OPTIONS") {
    shell::SchemeResponse preflight{200, std::nullopt, {{"Access-Control-Allow-Headers", "*"}}, {}};
    request.respond(with_cors(std::move(preflight)));
    return;
  }
  if (request.method() != "POST") {
    request.respond(plain_text(405, "only POST and OPTIONS are allowed"));
    return;
  }
  if (!app.has_webview(request.webview_label())) {
    request.respond(plain_text(500, "failed to acquire webview reference"));
    return;
  }

  auto head = decode_scheme_head(request.path(), request.headers());
  if (!head) {
    request.respond(plain_text(500, head.error()));
    return;
  }
  // The engine crashes when it reads some bodies (Blob), and any frame of the page can send
  // requests here: only a request that knows this run's key gets its body read. One without it
  // gets no answer: let go here, the shell ends it as a failed load (the page's bridge call falls
  // back to the message handler, which drops it too, and stays pending).
  if (!carries_key(head->invoke_key, head->command.text)) return;
  auto bytes = request.read_body(kMaxRequestBytes);
  if (!bytes) {
    request.respond(plain_text(500, too_large_text()));
    return;
  }
  auto body = decode_scheme_body(head->media_type, std::move(*bytes));
  if (!body) {
    request.respond(plain_text(500, body.error()));
    return;
  }

  BridgeRequest bridge_request{
      std::move(head->command), head->callback,        head->error, std::move(*body),
      request.headers(),        std::move(head->page), std::nullopt};
  answer(app, std::move(bridge_request), request.webview_label(),
         [request](Answer answer) { request.respond(scheme_answer(answer)); });
}

void Bridge::on_message(const shell::App& app, const std::string& webview_label,
                        const shell::ScriptMessage& posted) const {
  if (!app.has_webview(webview_label)) return;
  // Any frame of the page can post here. Nothing longer than the bound is copied, and nothing is
  // parsed before the key has matched: the key is read off the message's top-level members.
  const std::optional<std::string> text = posted.text(kMaxRequestBytes);
  if (!text) {
    const std::string head = posted.head(kMessageHeadUnits);
    const MessageHead found = scan_message_head(head);
    if (!carries_key(found.invoke_key.value_or(""), found.command)) return;
    // The key's holder is told, if the head says where to.
    if (found.error) {
      message_responder(app, webview_label, 0, *found.error)(Answer::failure(too_large_text()));
    }
    return;
  }
  const MessageHead found = scan_message_head(*text);
  if (!carries_key(found.invoke_key.value_or(""), found.command)) return;

  auto message = decode_message(*text);
  if (!message) {
    app.evaluate_script(webview_label,
                        "console.error(" + shell::js_string_literal(message.error()) + ");");
    return;
  }
  auto page = url::parse(app.webview_uri(webview_label));
  if (!page) page = url::parse("about:blank");

  BridgeRequest request{
      std::move(message->command),       message->callback,           message->error,
      Body(std::move(message->payload)), std::move(message->headers), std::move(*page),
      std::move(message->refusal)};
  const Responder respond = message_responder(app, webview_label, request.callback, request.error);
  answer(app, std::move(request), webview_label, respond);
}

Responder Bridge::message_responder(const shell::App& app, const std::string& webview_label,
                                    std::uint32_t callback, std::uint32_t error) {
  return [app, webview_label, callback, error](Answer answer) {
    // One fixed function for every answer; the id and the value travel as arguments.
    app.call_function(webview_label, kRunCallback,
                      {{"id", std::to_string(answer.ok ? callback : error)},
                       {"value", script_value(answer.value)}});
  };
}

void Bridge::answer(const shell::App& app, BridgeRequest request, std::string_view webview_label,
                    const Responder& respond) const {
  if (request.refusal) {
    respond(Answer::failure(*request.refusal));
    return;
  }
  // One web view per window here, both under the same label.
  const Judgement judgement =
      judge(policy_, JudgeInput{request.command, request.page, webview_label, webview_label});
  if (const auto* refused = std::get_if<Refused>(&judgement)) {
    respond(Answer::failure(refused->message));
    return;
  }
  auto handler = commands_.find(request.command);
  if (!handler) {
    respond(Answer::failure(handler.error()));
    return;
  }
  request.webview_label = std::string(webview_label);
  (**handler)(app, request, respond);
}

std::vector<std::string> Bridge::leading_scripts(const std::string& window_label,
                                                 const std::string& webview_label) const {
  std::string metadata = replace_token(scripts::kMetadata, "__ORVANE_WINDOW_LABEL_LITERAL__",
                                       shell::js_string_literal(window_label));
  metadata = replace_token(metadata, "__ORVANE_WEBVIEW_LABEL_LITERAL__",
                           shell::js_string_literal(webview_label));
  return {
      std::string(scripts::kMessageHandlerShim),
      std::string(scripts::kBootstrap),
      replace_token(scripts::kTransport, "__ORVANE_INVOKE_KEY_LITERAL__",
                    shell::js_string_literal(invoke_key_)),
      std::move(metadata),
      std::string(scripts::kCoreBridge),
  };
}

void install_page_bridge(shell::AppBuilder& builder, std::shared_ptr<const Bridge> bridge) {
  builder.uri_scheme(std::string(kBridgeScheme),
                     [bridge](const shell::App& app, const shell::SchemeRequest& request) {
                       bridge->on_scheme_request(app, request);
                     });
  builder.page_bridge(shell::PageBridgeHooks{
      std::string(kMessageHandler), [bridge](shell::App& app, const std::string& webview_label,
                                             const shell::ScriptMessage& message) {
        bridge->on_message(app, webview_label, message);
      }});
}

}  // namespace orvane::bridge
