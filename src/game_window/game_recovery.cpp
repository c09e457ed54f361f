#include "game_window/game_recovery.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "build_settings.h"
#include "game_window/busy_answer.h"
#include "game_window/navigation_policy.h"
#include "shell/log_text.h"
#include "shell/random_bytes.h"

namespace orvane {
namespace {

const char* describe(shell::WebProcessEnd end) {
  switch (end) {
    case shell::WebProcessEnd::kCrashed:
      return "crashed or was killed";
    case shell::WebProcessEnd::kMemoryLimit:
      return "went over its memory limit";
    case shell::WebProcessEnd::kEndedByApplication:
      break;
  }
  return "ended";
}

const char* describe(CrashVerdict verdict) {
  switch (verdict) {
    case CrashVerdict::kReload:
      return "reloading the game";
    case CrashVerdict::kShowCrashPage:
      return "it ended too often within a minute: the game is not reloaded again by itself";
  }
  return "";
}

// A secret of one load of the built-in page, so that no page can send the web view there.
std::optional<std::string> load_token() {
  std::array<std::uint8_t, 16> bytes{};
  if (!shell::random_bytes(bytes)) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const std::uint8_t byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0xf];
  }
  return token;
}

}  // namespace

std::shared_ptr<GameRecovery> GameRecovery::create(shell::App app, std::string webview_label,
                                                   std::string game_address) {
  std::shared_ptr<GameRecovery> recovery(
      new GameRecovery(std::move(app), std::move(webview_label), std::move(game_address)));
  std::weak_ptr<GameRecovery> weak = recovery;
  recovery->network_.emplace([weak](bool available) {
    if (auto self = weak.lock()) self->on_network_changed(available);
  });
  recovery->network_available_ = recovery->network_->available();
  return recovery;
}

GameRecovery::GameRecovery(shell::App app, std::string webview_label, std::string game_address)
    : app_(std::move(app)),
      label_(std::move(webview_label)),
      game_address_(std::move(game_address)) {}

void GameRecovery::on_web_process_ended(shell::WebProcessEnd end) {
  // The shell ends the process itself only as the application exits.
  if (end == shell::WebProcessEnd::kEndedByApplication) return;
  const CrashVerdict verdict = budget_.on_crash(Clock::now());
  std::fprintf(stderr, "orvane: the web process %s; %s\n", describe(end), describe(verdict));
  switch (verdict) {
    case CrashVerdict::kReload:
      load_game();
      break;
    case CrashVerdict::kShowCrashPage:
      retry_.reset();
      unreachable_ = false;
      show_lost_game(LostGame::kStopped);
      break;
  }
}

shell::LoadFailureVerdict GameRecovery::on_load_failed(const shell::LoadFailure& failure) {
  auto address = url::parse(failure.address);
  if (!address || decide_load_failure(*address, failure.cause, kGameHost) !=
                      LoadFailureDecision::kShowRetryPage) {
    return shell::LoadFailureVerdict::kEngineDefault;
  }
  if (!unreachable_) {
    std::fprintf(stderr, "orvane: the game could not be reached (%s); trying again by itself\n",
                 shell::log_text(failure.description).c_str());
  }
  unreachable_ = true;
  // Not from inside the engine's signal: the failed load is still being wound up.
  shell::post_to_main([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->show_lost_game(LostGame::kUnreachable);
  });
  try_again_in(retries_.next());
  return shell::LoadFailureVerdict::kHandled;
}

shell::MainResponseVerdict GameRecovery::on_main_response(const shell::MainResponse& response) {
  auto address = url::parse(response.address);
  busy_answer_ = address && is_game_site(*address, kGameHost) && is_busy_status(response.status);
  if (!busy_answer_) return shell::MainResponseVerdict::kShow;
  std::optional<std::chrono::seconds> asked;
  if (response.retry_after) {
    asked = retry_after_delay(*response.retry_after, std::chrono::system_clock::now());
  }
  const auto wait = retries_.next(asked);
  if (!unreachable_) {
    std::fprintf(stderr, "orvane: the game server answered %u; asking again in %lld s\n",
                 response.status, static_cast<long long>(wait.count()));
  }
  unreachable_ = true;
  try_again_in(wait);
  if (!response.empty) return shell::MainResponseVerdict::kShow;
  // Nothing of the server's own to show: the retry page says what happens.
  shell::post_to_main([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->show_lost_game(LostGame::kUnreachable);
  });
  return shell::MainResponseVerdict::kIgnore;
}

void GameRecovery::on_page_committed(const std::string& address) {
  auto shown = url::parse(address);
  if (!shown || !is_game_site(*shown, kGameHost)) return;
  // The server's "ask again later" page is no game shown: the tries go on under it.
  if (std::exchange(busy_answer_, false)) return;
  retries_.reset();
  retry_.reset();
  unreachable_ = false;
}

shell::ReloadVerdict GameRecovery::on_reload_requested() {
  const auto shown = url::parse(app_.webview_uri(label_));
  const auto game = url::parse(game_address_);
  if (shown && game && shown->origin() == game->origin() && !unreachable_) {
    return shell::ReloadVerdict::kReloadPage;
  }
  load_game();
  return shell::ReloadVerdict::kHandled;
}

void GameRecovery::on_network_changed(bool available) {
  const bool came_back = available && !network_available_;
  network_available_ = available;
  if (came_back && unreachable_) load_game();
}

void GameRecovery::show_lost_game(LostGame why) {
  if (auto token = load_token()) app_.load_past_policy(label_, lost_game_page(why, *token));
}

void GameRecovery::load_game() { app_.load(label_, game_address_); }

void GameRecovery::try_again_in(std::chrono::seconds wait) {
  retry_.emplace(wait, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->load_game();
  });
}

}  // namespace orvane
