#include "shell/partial_downloads.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace orvane::shell {
namespace {

// Bounds the list when folders stay missing for many runs.
constexpr std::size_t kMaxNoted = 64;
constexpr std::size_t kRandomLength = 6;

bool is_random_part(std::string_view text) {
  return text.size() == kRandomLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isalnum(c); });
}

}  // namespace

bool is_partial_download_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.ends_with(kEngineSuffix)) name.remove_suffix(kEngineSuffix.size());
  if (!name.starts_with(kPartialPrefix)) return false;
  name.remove_prefix(kPartialPrefix.size());
  return is_random_part(name);
}

std::vector<std::string> parse_partial_list(std::string_view text) {
  std::vector<std::string> paths;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (is_partial_download_path(line)) paths.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return paths;
}

std::string format_partial_list(const std::vector<std::string>& paths) {
  std::string text;
  for (const auto& path : paths) text += path + "\n";
  return text;
}

PartialDownloads::PartialDownloads(std::filesystem::path list_file)
    : list_file_(std::move(list_file)) {}

void PartialDownloads::sweep() {
  gchar* raw = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(list_file_.c_str(), &raw, &length, nullptr)) return;
  const std::vector<std::string> listed = parse_partial_list(std::string_view(raw, length));
  g_free(raw);

  noted_.clear();
  for (const auto& path : listed) {
    GStatBuf info;
    if (g_lstat(path.c_str(), &info) == 0) {
      // A link or a folder of that name was not made by a download.
      if (S_ISREG(info.st_mode) && g_unlink(path.c_str()) != 0) noted_.push_back(path);
      continue;
    }
    const int error = errno;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (error == ENOENT && !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
      noted_.push_back(path);
    }
  }
  if (noted_.size() > kMaxNoted) noted_.erase(noted_.begin(), noted_.end() - kMaxNoted);
  save();
}

void PartialDownloads::note(const std::string& partial) {
  noted_.push_back(partial);
  noted_.push_back(partial + std::string(kEngineSuffix));
  if (noted_.size() > kMaxNoted) noted_.erase(noted_.begin(), noted_.end() - kMaxNoted);
  save();
}

void PartialDownloads::forget(const std::string& partial) {
  const std::string engine_file = partial + std::string(kEngineSuffix);
  std::erase_if(noted_,
                [&](const std::string& path) { return path == partial || path == engine_file; });
  save();
}

// Written whole or not at all, so a kill in the middle leaves the previous list.
void PartialDownloads::save() const {
  if (noted_.empty()) {
    g_unlink(list_file_.c_str());
    return;
  }
  const std::string text = format_partial_list(noted_);
  GError* error = nullptr;
  if (!g_file_set_contents_full(list_file_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
    std::fprintf(stderr, "could not note unfinished downloads in %s: %s\n", list_file_.c_str(),
                 error->message);
    g_error_free(error);
  }
}

}  // namespace orvane::shell
