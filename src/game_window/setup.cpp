#include "game_window/setup.h"

#include "build_settings.h"
#include "game_window/download_name.h"
#include "game_window/download_policy.h"
#include "game_window/game_address.h"
#include "game_window/game_recovery.h"
#include "game_window/navigation_policy.h"
#include "shell/webview_window.h"

namespace orvane {
namespace {

constexpr const char* kMainLabel = "main";
constexpr const char* kWindowTitle = "Orvane Curulix : Rizedadodo Française";

// Applies the navigation decision; the window hands addresses meant for the desktop to the
// opener when its hand-off budget admits them.
shell::NavigationHandler navigation_handler() {
  return [](const url::Url& target) {
    switch (decide_navigation(target, kGameHost)) {
      case NavigationDecision::kAllow:
        return shell::NavigationVerdict::kAllow;
      case NavigationDecision::kOpenExternally:
        return shell::NavigationVerdict::kHandOff;
      case NavigationDecision::kDeny:
        break;
    }
    return shell::NavigationVerdict::kDeny;
  };
}

// Applies the download decision; the shell writes the refusals.
shell::DownloadHandler download_handler() {
  return [](const shell::DownloadStart& start) {
    const DownloadDecision decision = decide_download(start, kGameHost);
    return shell::DownloadVerdict{decision == DownloadDecision::kAsk,
                                  std::string(refusal_reason(decision))};
  };
}

shell::SaveDialog save_dialog() {
  return {.title = "Enregistrer le fichier",
          .accept_label = "_Enregistrer",
          .cancel_label = "_Annuler",
          .offered_name = [](std::string_view suggested) { return safe_download_name(suggested); },
          .saved_title = "Fichier enregistré",
          .open_folder_label = "Ouvrir le dossier"};
}

}  // namespace

Result<void, std::string> set_up_main_window(shell::App& app, const url::Url& game_address,
                                             const PageScriptsFor& page_scripts) {
  auto recovery = GameRecovery::create(app, kMainLabel, game_address.href());
  auto window = shell::WebviewWindowBuilder(app, kMainLabel, game_address)
                    .title(kWindowTitle)
                    .inner_size(1360, 860)
                    .min_inner_size(360, 640)
                    .center()
                    .prevent_overflow(shell::Size{0, 0})
                    .page_scripts(page_scripts(kMainLabel))
                    .on_navigation(navigation_handler())
                    .on_download(download_handler(), save_dialog())
                    .on_web_process_ended([recovery](shell::WebProcessEnd end) {
                      recovery->on_web_process_ended(end);
                    })
                    .on_load_failed([recovery](const shell::LoadFailure& failure) {
                      return recovery->on_load_failed(failure);
                    })
                    .on_reload([recovery] { return recovery->on_reload_requested(); })
                    .on_page_committed([recovery](const std::string& address) {
                      recovery->on_page_committed(address);
                    })
                    .on_main_response([recovery](const shell::MainResponse& response) {
                      return recovery->on_main_response(response);
                    })
                    .build();
  if (!window) return unexpected(window.error());
  return {};
}

}  // namespace orvane
