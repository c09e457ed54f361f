#include "game_window/download_report.h"

#include <cstdio>

namespace orvane {
namespace {

// Printable ASCII stays as it is; everything else, quote and backslash included, becomes \xHH.
// Text beyond the bound is replaced by "...".
std::string quote_page_text(std::string_view text) {
  std::string out = "\"";
  const std::string_view kept = text.substr(0, kMaxQuotedBytes);
  for (const char c : kept) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  if (kept.size() < text.size()) out += "...";
  return out + "\"";
}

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
