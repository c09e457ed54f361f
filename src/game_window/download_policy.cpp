#include "game_window/download_policy.h"

#include <string>

#include "url/url.h"

namespace orvane {
namespace {

// The game's own origin is the game address's: HTTPS on the default port. The navigation policy
// lets the game host's other ports load too, but they are other origins and may not save files.
bool is_game_origin(std::string_view address, std::string_view game_host) {
  auto url = url::parse(address);
  return url && url->origin() == "https://" + std::string(game_host);
}

DownloadDecision decide_route(const shell::DownloadStart& start, std::string_view game_host) {
  switch (start.route) {
    case shell::DownloadRoute::kFrameLoad:
      // Only the top-level page may ask. The engine tells nothing more of a frame: the Referer
      // of a frame's first load, and of its history's loads, names the embedding page.
      return DownloadDecision::kRefuseOtherOrigin;
    case shell::DownloadRoute::kPageLoad:
      // The engine does not say which document navigated the top-level page, and a frame may.
      // Its Referer is the one account of it: the navigating document's, which a document can
      // withhold but not make name another origin. Withheld means no.
      if (start.referrer.empty()) return DownloadDecision::kRefuseUnknown;
      if (!is_game_origin(start.referrer, game_host)) return DownloadDecision::kRefuseOtherOrigin;
      if (!is_game_origin(start.address, game_host)) return DownloadDecision::kRefuseOffSite;
      return DownloadDecision::kAsk;
    case shell::DownloadRoute::kLink:
      // The engine follows a download link only to its own document's origin: the address
      // names the document that started it.
      if (!is_game_origin(start.address, game_host)) return DownloadDecision::kRefuseOtherOrigin;
      return DownloadDecision::kAsk;
  }
  return DownloadDecision::kRefuseUnknown;
}

}  // namespace

DownloadDecision decide_download(const shell::DownloadStart& start, std::string_view game_host) {
  if (!is_game_origin(start.page_address, game_host)) return DownloadDecision::kRefuseOtherPage;
  if (const DownloadDecision decision = decide_route(start, game_host);
      decision != DownloadDecision::kAsk) {
    return decision;
  }
  // Once the response is in: redirects may not leave the game's origin.
  if (!start.final_address.empty() && !is_game_origin(start.final_address, game_host)) {
    return DownloadDecision::kRefuseOffSite;
  }
  return DownloadDecision::kAsk;
}

std::string_view refusal_reason(DownloadDecision decision) {
  switch (decision) {
    case DownloadDecision::kRefuseOtherPage:
      return "the page is not the game's";
    case DownloadDecision::kRefuseOtherOrigin:
      return "a document of another origin started it";
    case DownloadDecision::kRefuseUnknown:
      return "the document that started it is unknown";
    case DownloadDecision::kRefuseOffSite:
      return "the file does not come from the game's origin";
    case DownloadDecision::kAsk:
      break;
  }
  return "refused";
}

}  // namespace orvane
