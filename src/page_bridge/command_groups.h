#pragma once

// The command groups that bridge requests are dispatched to, in group order: the application's
// "process" and "opener", then the shell's built-in groups, the channel-data group last.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "page_bridge/request.h"
#include "shell/app.h"

namespace orvane::bridge {

using Responder = std::function<void(Answer)>;

struct CommandGroup {
  std::string name;
  // Returns false when the group has no command of that name. `respond` may be called later,
  // from the main thread.
  std::function<bool(const shell::App& app, const std::string& command, BridgeRequest& request,
                     const Responder& respond)>
      handle;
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

CommandGroup process_group();
CommandGroup opener_group();
CommandGroup channel_group(std::shared_ptr<ChannelQueue> queue);
// A built-in group whose commands pages can name but none of which this client carries out.
CommandGroup empty_group(std::string name);

// Registers each facility on the builder together with its command group (named after it), so
// that the groups stand in the facilities' order and no facility lacks its group.
class GroupRegistry {
 public:
  explicit GroupRegistry(shell::AppBuilder& builder) : builder_(builder) {}

  void add(shell::Facility facility, CommandGroup group);
  std::vector<CommandGroup> take() && { return std::move(groups_); }

 private:
  shell::AppBuilder& builder_;
  std::vector<CommandGroup> groups_;
};

// The shell's built-in groups, after the application's own, the channel-data group last.
void add_built_in_groups(GroupRegistry& registry);

}  // namespace orvane::bridge
