#include "shell/download.h"

#include "shell/log_text.h"

namespace orvane::shell {
namespace {

std::string quote_page_text(std::string_view text) { return "\"" + log_text(text) + "\""; }

}  // namespace

std::string refused_download_line(std::string_view address, std::string_view referrer,
                                  std::string_view reason) {
  return "orvane: refused a download of " + quote_page_text(address) + " started by " +
         quote_page_text(referrer) + ": " + std::string(reason);
}

}  // namespace orvane::shell
