#include "support/testdata.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvane::testing {
namespace {

// The UTF-16 code unit of a "\\uXXXX" escape at text[i], or -1.
int escaped_unit(const std::string& text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int value = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    char c = text[k];
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

// Rewrites every unpaired surrogate escape in JSON text to "\\uFFFD" (same length).
void replace_lone_surrogate_escapes(std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    int unit = escaped_unit(text, i);
    if (unit < 0) {
      ++i;  // some other escape; skip the escaped character
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      int next = escaped_unit(text, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        i += 11;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) text.replace(i + 2, 4, "FFFD");
    i += 5;
  }
}

}  // namespace

std::optional<std::filesystem::path> testdata_dir() {
  const char* from_env = std::getenv("ORVANE_TESTDATA");
  std::filesystem::path dir = from_env != nullptr && *from_env != '\0' ? from_env
                                                                        : ORVANE_TESTDATA_DIR;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

std::optional<nlohmann::json> load_testdata(const std::string& relative_path, std::string* why) {
  auto dir = testdata_dir();
  if (!dir) {
    *why = "conformance data folder not found (looked in " + std::string(ORVANE_TESTDATA_DIR) +
           "; set ORVANE_TESTDATA to point elsewhere)";
    return std::nullopt;
  }
  std::ifstream in(*dir / relative_path, std::ios::binary);
  if (!in) {
    *why = "conformance file " + (*dir / relative_path).string() + " not found";
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Lone surrogates in the data are kept as replacement characters; the suites skip those rows.
  // nlohmann::json rejects them outright, so rewrite their escapes before parsing.
  replace_lone_surrogate_escapes(text);
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/true,
                               /*ignore_comments=*/false);
}

std::string test_name(const std::string& input, std::size_t index) {
  std::string name = std::to_string(index);
  name += '_';
  for (unsigned char c : input.substr(0, 40)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", c);
      name += hex;
    }
  }
  return name;
}

}  // namespace orvane::testing
