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

}  // namespace

DownloadDecision decide_download(const DownloadFacts& facts, std::string_view game_host) {
  if (!is_game_origin(facts.page_address, game_host)) return DownloadDecision::kRefuseOtherPage;
  // The engine names the starting document in the request's Referer: the whole address for a
  // document of the download's own origin, the origin alone for another. A document cannot
  // name another origin there, only withhold it (its referrer policy), so withheld means no.
  if (facts.initiator_address.empty()) return DownloadDecision::kRefuseUnknown;
  if (!is_game_origin(facts.initiator_address, game_host)) {
    return DownloadDecision::kRefuseOtherOrigin;
  }
  if (facts.question == SaveQuestion::kPending) return DownloadDecision::kRefuseBusy;
  return DownloadDecision::kAsk;
}

}  // namespace orvane
