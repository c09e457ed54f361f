// Z85 against the shared vectors (z85/z85-vectors.json): every valid pair both ways, every
// invalid frame and text with the error it must give.

#include "z85/z85.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/testdata.h"

namespace orvane::z85 {
namespace {

using nlohmann::json;

// One case per JSON row; `missing` holds the loader's reason when the data is absent.
struct Row {
  std::string name;
  json data;
  std::string missing;
};

std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::vector<Row> rows_of(const char* key) {
  std::string why;
  std::optional<json> file = orvane::testing::load_testdata("z85/z85-vectors.json", &why);
  if (!file) return {{"data_missing", json(), why}};
  std::vector<Row> rows;
  const json& list = (*file)[key];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& row = list[i];
    std::string label;
    if (row.contains("z85_hex")) {
      std::vector<std::uint8_t> raw = from_hex(row["z85_hex"].get<std::string>());
      label.assign(raw.begin(), raw.end());
    } else if (row.contains("z85")) {
      label = row["z85"].get<std::string>();
    } else if (row.contains("bytes_hex")) {
      label = row["bytes_hex"].get<std::string>();
    } else {
      label = "len" + row["byte_length"].dump();
    }
    rows.push_back({orvane::testing::test_name(label, i), row, ""});
  }
  return rows;
}

std::vector<Row> invalid_decode_rows() {
  std::vector<Row> rows = rows_of("invalid_decode");
  std::vector<Row> derived = rows_of("invalid_decode_derived_characters");
  for (Row& row : derived) row.name = "derived_" + row.name;
  if (!rows.empty() && !rows.front().missing.empty()) return rows;
  rows.insert(rows.end(), derived.begin(), derived.end());
  return rows;
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

class Z85Valid : public ::testing::TestWithParam<Row> {};
class Z85InvalidEncode : public ::testing::TestWithParam<Row> {};
class Z85InvalidDecode : public ::testing::TestWithParam<Row> {};

TEST_P(Z85Valid, EncodesAndDecodes) {
  const Row& row = GetParam();
  if (!row.missing.empty()) GTEST_SKIP() << row.missing;
  std::vector<std::uint8_t> bytes = from_hex(row.data["bytes_hex"].get<std::string>());
  std::string text = row.data["z85"].get<std::string>();

  Result<std::string> encoded = encode(bytes);
  ASSERT_TRUE(encoded.has_value());
  EXPECT_EQ(*encoded, text);

  Result<std::vector<std::uint8_t>> decoded = decode(text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, bytes);
}

TEST_P(Z85InvalidEncode, IsRejected) {
  const Row& row = GetParam();
  if (!row.missing.empty()) GTEST_SKIP() << row.missing;
  std::vector<std::uint8_t> bytes =
      row.data.contains("bytes_hex")
          ? from_hex(row.data["bytes_hex"].get<std::string>())
          : std::vector<std::uint8_t>(row.data["byte_length"].get<std::size_t>(), 0x5A);
  Result<std::string> encoded = encode(bytes);
  ASSERT_FALSE(encoded.has_value());
  EXPECT_EQ(encoded.error(), Error::kBinaryLengthNotMultipleOf4);
}

TEST_P(Z85InvalidDecode, IsRejectedForTheRightReason) {
  const Row& row = GetParam();
  if (!row.missing.empty()) GTEST_SKIP() << row.missing;
  // The hex form is authoritative: it carries control bytes exactly.
  std::vector<std::uint8_t> raw = from_hex(row.data["z85_hex"].get<std::string>());
  std::string text(raw.begin(), raw.end());
  std::string fails_on = row.data["fails_on"].get<std::string>();
  ASSERT_TRUE(fails_on == "length" || fails_on == "overflow" || fails_on == "char") << fails_on;
  Error expected = fails_on == "length"     ? Error::kTextLengthNotMultipleOf5
                   : fails_on == "overflow" ? Error::kGroupValueTooLarge
                                            : Error::kCharacterOutsideAlphabet;

  Result<std::vector<std::uint8_t>> decoded = decode(text);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error(), expected) << row.data["reason"].get<std::string>();
}

INSTANTIATE_TEST_SUITE_P(Vectors, Z85Valid, ::testing::ValuesIn(rows_of("valid")), row_name);
INSTANTIATE_TEST_SUITE_P(Vectors, Z85InvalidEncode, ::testing::ValuesIn(rows_of("invalid_encode")),
                         row_name);
INSTANTIATE_TEST_SUITE_P(Vectors, Z85InvalidDecode, ::testing::ValuesIn(invalid_decode_rows()),
                         row_name);

}  // namespace
}  // namespace orvane::z85
