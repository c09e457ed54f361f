#include "game_window/download_report.h"

#include "shell/log_text.h"

namespace orvane {
namespace {

std::string quote_page_text(std::string_view text) { return "\"" + shell::log_text(text) + "\""; }

const char* reason(DownloadDecision decision) {
  switch (decision) {
    case DownloadDecision::kRefuseOtherPage: return "the page is not the game's";
    case DownloadDecision::kRefuseOtherOrigin: return "a document of another origin started it";
    case DownloadDecision::kRefuseUnknown: return "the document that started it is unknown";
    case DownloadDecision::kRefuseBusy: return "another download is asking where to save";
    case DownloadDecision::kAsk: break;
  }
  return "refused";
}

}  // namespace

std::string refused_download_line(DownloadDecision decision, std::string_view address,
                                  std::string_view initiator) {
  return "orvane: refused a download of " + quote_page_text(address) + " started by " +
         quote_page_text(initiator) + ": " + reason(decision);
}

}  // namespace orvane
