#include "game_window/download_name.h"

#include "utf8/utf8.h"

namespace orvane {
namespace {

// Only this much of a suggestion is looked at; what lies beyond could never be offered anyway.
constexpr std::size_t kMaxInputBytes = 4096;
// An extension longer than this is cut with the rest of the name instead of being kept.
constexpr std::size_t kMaxKeptExtensionBytes = 16;
constexpr char kReplacement = '_';

// Characters that draw as blank space: a run of them can push the real extension out of sight
// ("facture.pdf", sixty spaces, ".exe").
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x115F ||
         c == 0x1160 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x2800 || c == 0x3000 || c == 0x3164 || c == 0xFFA0;
}

// Control characters (C0, DEL, C1), and the invisible ones that reorder or hide text: bidi
// embeddings, overrides, isolates and marks, zero-width characters, the soft hyphen, the
// combining grapheme joiner, Mongolian variation selectors, interlinear annotation marks, tag
// characters, the byte order mark.
bool is_invisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x034F || c == 0x061C ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

// A run of blank or invisible characters between two visible parts of a name.
struct BlankRun {
  std::size_t count = 0;
  bool only_spaces = true;
  bool lone_space = false;  // a single U+0020, as between two words

  void add(char32_t c) {
    lone_space = count == 0 && c == U' ';
    only_spaces = only_spaces && is_space(c);
    ++count;
  }
};

// The longest prefix of `text` of at most `limit` bytes that ends on a character boundary.
std::string_view cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string shorten(const std::string& name) {
  if (name.size() <= kMaxDownloadNameBytes) return name;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxKeptExtensionBytes) {
    const std::string_view extension = std::string_view(name).substr(dot);
    return std::string(cut(name, kMaxDownloadNameBytes - extension.size())) +
           std::string(extension);
  }
  return std::string(cut(name, kMaxDownloadNameBytes));
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  suggested = suggested.substr(0, kMaxInputBytes);
  // A directory part, in either separator, is dropped: only the last component names the file.
  if (const std::size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }

  // An ill-formed byte becomes one `_`. A run of blank or invisible characters becomes one `_`,
  // except a lone space between words ("compte rendu.txt"), so that no run can hide the real
  // extension; a run of mere spaces at either end is dropped.
  std::string name;
  name.reserve(suggested.size());
  BlankRun blank;
  const auto end_blank_run = [&](bool at_end) {
    if (blank.count > 0 && !(blank.only_spaces && (at_end || name.empty()))) {
      name += blank.lone_space ? ' ' : kReplacement;
    }
    blank = {};
  };
  while (!suggested.empty()) {
    // A byte that does not begin a well-formed sequence is replaced alone.
    const utf8::Decoded point = utf8::decode_at(suggested, 0);
    const std::size_t length = point.well_formed ? point.length : 1;
    if (point.well_formed && (is_space(point.code_point) || is_invisible(point.code_point))) {
      blank.add(point.code_point);
    } else {
      end_blank_run(false);
      if (point.well_formed) {
        name.append(suggested.substr(0, length));
      } else {
        name += kReplacement;
      }
    }
    suggested.remove_prefix(length);
  }
  end_blank_run(true);

  const std::size_t first = name.find_first_not_of(". ");
  name.erase(0, first == std::string::npos ? name.size() : first);

  name = shorten(name);
  return name.empty() ? std::string(kDefaultDownloadName) : name;
}

}  // namespace orvane
