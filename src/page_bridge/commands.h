#pragma once

// The commands bridge requests are dispatched to, one table by group and name.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/result.h"
#include "page_bridge/request.h"
#include "shell/app.h"

namespace orvane::bridge {

using Responder = std::function<void(Answer)>;

// Carries out one command of an admitted request. `respond` may be called later, from the main
// thread.
using CommandHandler =
    std::function<void(const shell::App& app, BridgeRequest& request, const Responder& respond)>;

// The commands pages can reach, by group and name, and the groups they may name: a group can be
// known without any command this client carries out.
class CommandTable {
 public:
  CommandTable& group(std::string group);
  // Names the group too. Adding a command again replaces its handler.
  CommandTable& add(std::string group, std::string name, CommandHandler handler);

  // The handler of `command`, or the text the page is answered with.
  Result<const CommandHandler*, std::string> find(const Command& command) const;

 private:
  std::set<std::string, std::less<>> groups_;
  std::map<std::pair<std::string, std::string>, CommandHandler> handlers_;
};

// Answers that commands leave for page-side channels, pulled by the channel-data fetch command.
class ChannelQueue {
 public:
  void push(std::uint32_t id, Body body);
  std::optional<Body> take(std::uint32_t id);

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, Body> queued_;
};

// The client's commands: the "process" and "opener" groups, the shell's built-in groups (none of
// whose commands this client carries out), and the channel-data group.
CommandTable client_commands();

}  // namespace orvane::bridge
