#include "page_bridge/commands.h"

#include <filesystem>

#include "glob/glob.h"
#include "page_bridge/names.h"
#include "page_bridge/process_commands.h"
#include "page_bridge/request_decoding.h"
#include "shell/glib_callback.h"
#include "shell/opener.h"
#include "shell/task_pool.h"

namespace orvane::bridge {
namespace {

const nlohmann::json* json_body(const BridgeRequest& request) {
  return std::get_if<nlohmann::json>(&request.body);
}

// A required string argument, or the failure text.
Result<std::string, std::string> string_argument(const BridgeRequest& request, std::string_view key,
                                                 std::string_view command) {
  const nlohmann::json* body = json_body(request);
  if (body == nullptr) {
    return unexpected(invalid_args(key, command,
                                   "command " + std::string(command) +
                                       " expected a value for key " + std::string(key) +
                                       " but the IPC call used a bytes payload"));
  }
  auto found = body->is_object() ? body->find(key) : body->end();
  if (!body->is_object() || found == body->end()) {
    return unexpected(invalid_args(
        key, command,
        "command " + std::string(command) + " missing required key " + std::string(key)));
  }
  if (!found->is_string()) return unexpected(invalid_args(key, command, "expected a string"));
  return found->get<std::string>();
}

std::optional<std::string> optional_program(const BridgeRequest& request) {
  const nlohmann::json* body = json_body(request);
  if (body == nullptr || !body->is_object()) return std::nullopt;
  auto found = body->find("with");
  if (found == body->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Opening runs on the task pool; its answer comes back on the main thread.
void open_in_background(std::string target, std::optional<std::string> program,
                        const Responder& respond) {
  shell::run_in_background([target = std::move(target), program = std::move(program), respond] {
    auto opened = shell::open_external(target, program);
    shell::post_to_main([opened = std::move(opened), respond] {
      respond(opened ? Answer::success(nlohmann::json(nullptr)) : Answer::failure(opened.error()));
    });
  });
}

// Opening goes to the desktop only when the hand-off budget of the requesting window admits it;
// the link interceptor asks from the click itself, so a recent real click can be claimed.
void hand_off(const shell::App& app, const BridgeRequest& request, std::string target,
              std::optional<std::string> program, const Responder& respond) {
  if (!app.admit_hand_off(request.webview_label, target, shell::Gesture::kClaimed)) {
    respond(Answer::failure(
        "Not allowed to open more now: a page may open a few, and one more per click"));
    return;
  }
  open_in_background(std::move(target), std::move(program), respond);
}

// The opener's global URL scope: mailto:, tel:, http and https addresses.
bool url_in_scope(std::string_view url) {
  for (std::string_view allowed : kOpenerUrlScope) {
    auto pattern = glob::Pattern::compile(allowed);
    if (pattern && pattern->matches(url)) return true;
  }
  return false;
}

void exit_app(const shell::App& app, BridgeRequest& request, const Responder& respond) {
  auto code = exit_code_argument(request.body);
  if (!code) {
    respond(Answer::failure(code.error()));
    return;
  }
  app.request_exit(*code);
  respond(Answer::success(nlohmann::json(nullptr)));
}

void restart_app(const shell::App& app, BridgeRequest&, const Responder& respond) {
  app.request_restart(kRestartExitCode);
  respond(Answer::success(nlohmann::json(nullptr)));
}

void open_url(const shell::App& app, BridgeRequest& request, const Responder& respond) {
  auto url = string_argument(request, "url", request.command.name);
  if (!url) {
    respond(Answer::failure(url.error()));
  } else if (!url_in_scope(*url)) {
    respond(Answer::failure("Not allowed to open url " + *url));
  } else {
    hand_off(app, request, *url, optional_program(request), respond);
  }
}

void open_path(const shell::App& app, BridgeRequest& request, const Responder& respond) {
  auto path = string_argument(request, "path", request.command.name);
  if (!path) {
    respond(Answer::failure(path.error()));
  } else {
    hand_off(app, request, *path, optional_program(request), respond);
  }
}

void reveal_item_in_dir(const shell::App& app, BridgeRequest& request, const Responder& respond) {
  const nlohmann::json* body = json_body(request);
  const nlohmann::json* paths = nullptr;
  if (body != nullptr && body->is_object() && body->contains("paths")) {
    paths = &body->at("paths");
  }
  if (paths == nullptr || !paths->is_array() || paths->empty() || !paths->front().is_string()) {
    respond(
        Answer::failure(invalid_args("paths", request.command.name, "expected a list of strings")));
    return;
  }
  // Shows the folder that holds the first item.
  const std::filesystem::path item(paths->front().get<std::string>());
  hand_off(app, request, item.parent_path().string(), std::nullopt, respond);
}

CommandHandler fetch_channel_data(std::shared_ptr<ChannelQueue> queue) {
  return [queue](const shell::App&, BridgeRequest& request, const Responder& respond) {
    auto header = shell::find_header(request.headers, kChannelIdHeader);
    auto id = header ? parse_u32(*header) : std::nullopt;
    if (!id) {
      respond(Answer::failure("missing channel id header"));
    } else if (auto body = queue->take(*id)) {
      respond(Answer::success(std::move(*body)));
    } else {
      respond(Answer::failure("data not found"));
    }
  };
}

}  // namespace

void ChannelQueue::push(std::uint32_t id, Body body) {
  std::lock_guard lock(mutex_);
  queued_[id] = std::move(body);
}

std::optional<Body> ChannelQueue::take(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto found = queued_.find(id);
  if (found == queued_.end()) return std::nullopt;
  Body body = std::move(found->second);
  queued_.erase(found);
  return body;
}

CommandTable& CommandTable::group(std::string group) {
  groups_.insert(std::move(group));
  return *this;
}

CommandTable& CommandTable::add(std::string group, std::string name, CommandHandler handler) {
  groups_.insert(group);
  handlers_.insert_or_assign({std::move(group), std::move(name)}, std::move(handler));
  return *this;
}

Result<const CommandHandler*, std::string> CommandTable::find(const Command& command) const {
  // This client defines no application commands.
  if (!command.group) return unexpected("Command " + command.text + " not found");
  if (!groups_.contains(*command.group)) {
    return unexpected("plugin " + *command.group + " not found");
  }
  auto found = handlers_.find({*command.group, command.name});
  if (found == handlers_.end()) return unexpected("Command " + command.name + " not found");
  return &found->second;
}

CommandTable client_commands() {
  CommandTable table;
  table.add("process", "exit", exit_app).add("process", "restart", restart_app);
  table.add("opener", "open_url", open_url)
      .add("opener", "open_path", open_path)
      .add("opener", "reveal_item_in_dir", reveal_item_in_dir);
  for (const char* name :
       {"path", "event", "window", "webview", "app", "resources", "image", "menu"}) {
    table.group(name);
  }
  table.add(std::string(kChannelGroup), "fetch",
            fetch_channel_data(std::make_shared<ChannelQueue>()));
  return table;
}

}  // namespace orvane::bridge
