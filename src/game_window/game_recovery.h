#pragma once

// Puts the recovery decisions to work on the main window: a content process that ended is
// replaced by a reload of the game (within a budget), and when the game is lost the window shows
// the built-in page, from which the player loads it again. While the game cannot be reached the
// client tries again by itself, when the network comes back and at growing intervals; a server
// that answers "ask again later" (502, 503, 504) is asked again, when it asks to be if it says.

#include <memory>
#include <optional>
#include <string>

#include "game_window/recovery_policy.h"
#include "shell/app.h"
#include "shell/glib_callback.h"
#include "shell/network_watch.h"
#include "shell/webview_window.h"

namespace orvane {

class GameRecovery : public std::enable_shared_from_this<GameRecovery> {
 public:
  static std::shared_ptr<GameRecovery> create(shell::App app, std::string webview_label,
                                              std::string game_address);

  void on_web_process_ended(shell::WebProcessEnd end);
  shell::LoadFailureVerdict on_load_failed(const shell::LoadFailure& failure);
  void on_page_committed(const std::string& address);
  shell::MainResponseVerdict on_main_response(const shell::MainResponse& response);
  // The player asked for the game again: a page of the game's site reloads, any other (the
  // retry page, the crash page) gives way to the game address.
  shell::ReloadVerdict on_reload_requested();

 private:
  GameRecovery(shell::App app, std::string webview_label, std::string game_address);
  void on_network_changed(bool available);
  void show_lost_game(LostGame why);
  void load_game();
  // Tries the game again after `wait` (the retry page, or the server's own, stays meanwhile).
  void try_again_in(std::chrono::seconds wait);

  shell::App app_;
  std::string label_;
  std::string game_address_;
  ReloadBudget budget_;
  RetrySchedule retries_;
  bool unreachable_ = false;  // the retry page stands in for a game that cannot be reached
  bool network_available_ = false;
  bool busy_answer_ = false;  // the document being shown is the game server's "ask again later"
  std::optional<shell::Timeout> retry_;
  std::optional<shell::NetworkWatch> network_;
};

}  // namespace orvane
