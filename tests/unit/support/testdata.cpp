#include "support/testdata.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace orvane::testing {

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
  // Lone surrogates in the data are kept as replacement characters; the suites skip those rows.
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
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
