#include "page_bridge/command_groups.h"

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

// Opening goes to the desktop only when the hand-off budget admits it; the link interceptor
// asks from the click itself, so a recent real click can be claimed.
void hand_off(const shell::App& app, std::string target, std::optional<std::string> program,
              const Responder& respond) {
  auto opener = app.state<shell::OpenerState>();
  if (!opener || !opener->admit_hand_off(target, shell::Gesture::kClaimed)) {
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

CommandGroup process_group() {
  return CommandGroup{"process", [](const shell::App& app, const std::string& command,
                                    BridgeRequest& request, const Responder& respond) {
                        if (command == "exit") {
                          auto code = exit_code_argument(request.body);
                          if (!code) {
                            respond(Answer::failure(code.error()));
                            return true;
                          }
                          app.request_exit(*code);
                          respond(Answer::success(nlohmann::json(nullptr)));
                          return true;
                        }
                        if (command == "restart") {
                          app.request_restart(kRestartExitCode);
                          respond(Answer::success(nlohmann::json(nullptr)));
                          return true;
                        }
                        return false;
                      }};
}

CommandGroup opener_group() {
  return CommandGroup{
      "opener", [](const shell::App& app, const std::string& command, BridgeRequest& request,
                   const Responder& respond) {
        if (command == "open_url") {
          auto url = string_argument(request, "url", command);
          if (!url) {
            respond(Answer::failure(url.error()));
          } else if (!url_in_scope(*url)) {
            respond(Answer::failure("Not allowed to open url " + *url));
          } else {
            hand_off(app, *url, optional_program(request), respond);
          }
          return true;
        }
        if (command == "open_path") {
          auto path = string_argument(request, "path", command);
          if (!path) {
            respond(Answer::failure(path.error()));
          } else {
            hand_off(app, *path, optional_program(request), respond);
          }
          return true;
        }
        if (command == "reveal_item_in_dir") {
          const nlohmann::json* body = json_body(request);
          const nlohmann::json* paths = nullptr;
          if (body != nullptr && body->is_object() && body->contains("paths")) {
            paths = &body->at("paths");
          }
          if (paths == nullptr || !paths->is_array() || paths->empty() ||
              !paths->front().is_string()) {
            respond(Answer::failure(invalid_args("paths", command, "expected a list of strings")));
            return true;
          }
          // Shows the folder that holds the first item.
          const std::filesystem::path item(paths->front().get<std::string>());
          hand_off(app, item.parent_path().string(), std::nullopt, respond);
          return true;
        }
        return false;
      }};
}

CommandGroup channel_group(std::shared_ptr<ChannelQueue> queue) {
  return CommandGroup{std::string(kChannelGroup),
                      [queue](const shell::App&, const std::string& command, BridgeRequest& request,
                              const Responder& respond) {
                        if (command != "fetch") return false;
                        auto header = shell::find_header(request.headers, kChannelIdHeader);
                        auto id = header ? parse_u32(*header) : std::nullopt;
                        if (!id) {
                          respond(Answer::failure("missing channel id header"));
                        } else if (auto body = queue->take(*id)) {
                          respond(Answer::success(std::move(*body)));
                        } else {
                          respond(Answer::failure("data not found"));
                        }
                        return true;
                      }};
}

CommandGroup empty_group(std::string name) {
  return CommandGroup{std::move(name), [](const shell::App&, const std::string&, BridgeRequest&,
                                          const Responder&) { return false; }};
}

void GroupRegistry::add(shell::Facility facility, CommandGroup group) {
  group.name = facility.name;
  builder_.facility(std::move(facility));
  // A name registered again replaces its earlier entry, as the builder does with facilities.
  std::erase_if(groups_, [&](const CommandGroup& held) { return held.name == group.name; });
  groups_.push_back(std::move(group));
}

void add_built_in_groups(GroupRegistry& registry) {
  for (const char* name :
       {"path", "event", "window", "webview", "app", "resources", "image", "menu"}) {
    registry.add(shell::Facility{.name = name}, empty_group(name));
  }
  registry.add(shell::Facility{.name = std::string(kChannelGroup)},
               channel_group(std::make_shared<ChannelQueue>()));
}

}  // namespace orvane::bridge
