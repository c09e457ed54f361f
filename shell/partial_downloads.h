#pragma once

// The hidden files that unfinished downloads are written into, noted in a list in the web data
// directory while their transfers run. A transfer that ends removes its file or gives it its
// chosen name; a process killed during a transfer cannot, so the next start removes what the
// list still names. Only files of the exact shape the download handling creates are ever
// removed: never anything else in the player's folders, whatever the list says.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::shell {

// The hidden file a download is written into: ".download-" and six characters that mkstemp
// chooses, in the folder the user chose.
inline constexpr std::string_view kPartialPrefix = ".download-";
// The engine writes into a file of its own beside the destination it was given.
inline constexpr std::string_view kEngineSuffix = ".wkdownload";

// Whether `path` is an absolute path to a file named as the download handling names its hidden
// files (with or without the engine's suffix).
bool is_partial_download_path(std::string_view path);

// The list file's text: one absolute path a line.
std::vector<std::string> parse_partial_list(std::string_view text);
std::string format_partial_list(const std::vector<std::string>& paths);

class PartialDownloads {
 public:
  // The list kept as `list_file`, in the web data directory; only this process writes it.
  explicit PartialDownloads(std::filesystem::path list_file);

  // Removes the files that an earlier run noted and never finished with, then forgets them.
  // Entries whose folder is missing (a removable disk not plugged in) are kept for a later start.
  void sweep();
  // Notes `partial` (and the engine's file beside it) before anything is written there.
  void note(const std::string& partial);
  // Forgets `partial` once its transfer has ended and its file is gone or renamed.
  void forget(const std::string& partial);

 private:
  void save() const;

  std::filesystem::path list_file_;
  std::vector<std::string> noted_;
};

}  // namespace orvane::shell
