#pragma once

// Which downloads may ask the player where to save them. Only a page of the game's own origin,
// shown as the top-level page, may; a frame of another origin, a page elsewhere and anything the
// engine cannot attribute are refused without a word to the player, as is a download that comes
// while another one is already asking.

#include <string_view>

namespace orvane {

enum class SaveQuestion { kNone, kPending };  // whether a download is already asking the player

struct DownloadFacts {
  std::string_view page_address;       // the web view's top-level page
  std::string_view initiator_address;  // the document that started the download; "" when unknown
  SaveQuestion question = SaveQuestion::kNone;
};

enum class DownloadDecision {
  kAsk,                // open the save dialog
  kRefuseOtherPage,    // the top-level page is not of the game's own origin
  kRefuseOtherOrigin,  // started by a document of another origin (a frame, for one)
  kRefuseUnknown,      // the engine did not say which document started it
  kRefuseBusy,         // another download is asking the player
};

DownloadDecision decide_download(const DownloadFacts& facts, std::string_view game_host);

}  // namespace orvane
