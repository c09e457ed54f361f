#include "lone_surrogates.h"

#include <fstream>
#include <iterator>

#include "support/testdata.h"

namespace orvane::url::testing {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at text[i] (the backslash), or -1.
int escaped_unit(const std::string& text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int value = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    int d = hex_digit(text[k]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

}  // namespace

std::set<std::size_t> rows_with_lone_surrogates(const std::string& relative_path) {
  std::set<std::size_t> rows;
  auto dir = orvane::testing::testdata_dir();
  if (!dir) return rows;
  std::ifstream in(*dir / relative_path, std::ios::binary);
  if (!in) return rows;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // A small scan of the JSON text: nesting depth and strings are enough to know which element
  // of the top-level array each escape belongs to.
  int depth = 0;
  bool in_string = false;
  std::size_t row = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '"') {
        in_string = false;
      } else if (c == '\\') {
        int unit = escaped_unit(text, i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          int next = escaped_unit(text, i + 6);
          if (next >= 0xDC00 && next <= 0xDFFF) {
            i += 11;  // a proper pair
            continue;
          }
          rows.insert(row);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          rows.insert(row);
        }
        ++i;  // skip the escaped character
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 1) {
      ++row;
    }
  }
  return rows;
}

}  // namespace orvane::url::testing
