#include "mime/content_signature.h"

#include <array>
#include <cstdint>

#include "mime/byte_reading.h"

namespace orvane::mime {
namespace {

using namespace std::string_view_literals;
using detail::bytes_equal;
using detail::read_u16_little_endian;
using detail::read_u32_little_endian;

struct Signature {
  std::size_t offset;
  std::string_view bytes;
  std::string_view type;
};

template <std::size_t N>
std::optional<std::string_view> first_match(Bytes header,
                                            const std::array<Signature, N>& signatures) {
  for (const Signature& signature : signatures) {
    if (bytes_equal(header, signature.offset, signature.bytes)) return signature.type;
  }
  return std::nullopt;
}

// The code units of a text after its byte-order mark: bytes, or little- or big-endian pairs.
class CodeUnits {
 public:
  explicit CodeUnits(Bytes header) {
    if (bytes_equal(header, 0, "\xEF\xBB\xBF")) {
      text_ = header.subspan(3);
    } else if (bytes_equal(header, 0, "\xFE\xFF")) {
      text_ = header.subspan(2);
      width_ = 2;
      big_endian_ = true;
    } else if (bytes_equal(header, 0, "\xFF\xFE")) {
      text_ = header.subspan(2);
      width_ = 2;
    } else {
      text_ = header;
    }
  }

  std::size_t size() const { return text_.size() / width_; }

  std::uint32_t operator[](std::size_t i) const {
    if (width_ == 1) return text_[i];
    const std::uint32_t first = text_[2 * i];
    const std::uint32_t second = text_[2 * i + 1];
    return big_endian_ ? (first << 8) | second : (second << 8) | first;
  }

 private:
  Bytes text_;
  std::size_t width_ = 1;
  bool big_endian_ = false;
};

// The values a conforming OpenDocument or EPUB package stores in its leading "mimetype" entry.
constexpr std::array<std::string_view, 15> kPackageTypes = {
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.text-template",
    "application/vnd.oasis.opendocument.text-master",
    "application/vnd.oasis.opendocument.text-web",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.spreadsheet-template",
    "application/vnd.oasis.opendocument.presentation",
    "application/vnd.oasis.opendocument.presentation-template",
    "application/vnd.oasis.opendocument.graphics",
    "application/vnd.oasis.opendocument.graphics-template",
    "application/vnd.oasis.opendocument.chart",
    "application/vnd.oasis.opendocument.formula",
    "application/vnd.oasis.opendocument.database",
    "application/vnd.oasis.opendocument.image",
    "application/epub+zip",
};

// The Office Open XML package kinds, by the folder of their main document.
constexpr std::array<Signature, 3> kOfficeOpenXmlFolders = {{
    {0, "word/", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {0, "xl/", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {0, "ppt/", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
}};

// Walks the ZIP local file headers that lie inside the header. Returns the package type of an
// OpenDocument, EPUB or Office Open XML file, or nullopt for any other ZIP.
std::optional<std::string_view> match_zip_package(Bytes header) {
  constexpr std::size_t kFixedLength = 30;  // a local file header up to the file name
  constexpr std::size_t kMaxEntries = 32;
  std::size_t offset = 0;
  for (std::size_t entry = 0; entry < kMaxEntries && bytes_equal(header, offset, "PK\x03\x04");
       ++entry) {
    if (header.size() - offset < kFixedLength) break;
    const std::uint16_t flags = read_u16_little_endian(header, offset + 6);
    const std::uint16_t method = read_u16_little_endian(header, offset + 8);
    const std::uint32_t compressed_size = read_u32_little_endian(header, offset + 18);
    const std::uint16_t name_length = read_u16_little_endian(header, offset + 26);
    const std::uint16_t extra_length = read_u16_little_endian(header, offset + 28);
    const std::size_t name_at = offset + kFixedLength;
    if (header.size() - name_at < name_length) break;
    const Bytes name = header.subspan(name_at, name_length);
    const std::size_t data_at = name_at + name_length + extra_length;

    // OpenDocument and EPUB: the first entry is "mimetype", stored uncompressed.
    if (entry == 0 && bytes_equal(name, 0, "mimetype") && name.size() == 8 && method == 0 &&
        data_at <= header.size() && header.size() - data_at >= compressed_size) {
      const Bytes content = header.subspan(data_at, compressed_size);
      for (std::string_view type : kPackageTypes) {
        if (content.size() == type.size() && bytes_equal(content, 0, type)) return type;
      }
    }
    if (auto type = first_match(name, kOfficeOpenXmlFolders)) return type;

    // With a data descriptor (flag bit 3) the sizes follow the data, so the next header
    // cannot be found from here.
    if ((flags & 0x08) != 0) break;
    offset = data_at + std::size_t{compressed_size};
  }
  return std::nullopt;
}

constexpr std::array<Signature, 2> kDocumentSignatures = {{
    {0, "{\\rtf", "application/rtf"},
    {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "application/x-ole-storage"},
}};

constexpr std::array<Signature, 6> kExecutableSignatures = {{
    {0, "\x00\x61\x73\x6D"sv, "application/wasm"},         // "\0asm"
    {0, "\x7F\x45\x4C\x46", "application/x-executable"},   // "\x7F" "ELF"
    {0, "\xFE\xED\xFA\xCE", "application/x-mach-binary"},  // 32-bit, big-endian
    {0, "\xFE\xED\xFA\xCF", "application/x-mach-binary"},  // 64-bit, big-endian
    {0, "\xCE\xFA\xED\xFE", "application/x-mach-binary"},  // 32-bit, little-endian
    {0, "\xCF\xFA\xED\xFE", "application/x-mach-binary"},  // 64-bit, little-endian
}};

constexpr std::array<Signature, 10> kAdditionalSignatures = {{
    {0, "II*\x00"sv, "image/tiff"},
    {0, "MM\x00*"sv, "image/tiff"},
    {4, "ftypavif", "image/avif"},
    {4, "ftypavis", "image/avif"},
    {0, "fLaC", "audio/flac"},
    {0, "7z\xBC\xAF\x27\x1C", "application/x-7z-compressed"},
    {0, "\xFD\x37\x7A\x58\x5A\x00"sv, "application/x-xz"},  // "\xFD" "7zXZ\0"
    {0, "\x28\xB5\x2F\xFD", "application/zstd"},
    {257, "ustar", "application/x-tar"},
    {0, "Rar!\x1A\x07\x01\x00"sv, "application/x-rar-compressed"},  // RAR 5
}};

}  // namespace

std::optional<std::string_view> match_xml_declaration(Bytes header) {
  const CodeUnits text(resource_header(header));
  std::size_t i = 0;
  while (i < text.size() && text[i] < 0x100 &&
         is_whitespace_byte(static_cast<std::uint8_t>(text[i]))) {
    ++i;
  }
  constexpr std::string_view kDeclaration = "<?xml";
  if (text.size() - i < kDeclaration.size()) return std::nullopt;
  for (std::size_t k = 0; k < kDeclaration.size(); ++k) {
    if (text[i + k] != static_cast<std::uint32_t>(kDeclaration[k])) return std::nullopt;
  }
  return "text/xml";
}

std::optional<std::string_view> match_document_type_pattern(Bytes header) {
  header = resource_header(header);
  if (auto type = first_match(header, kDocumentSignatures)) return type;
  return match_zip_package(header);
}

std::optional<std::string_view> match_executable_type_pattern(Bytes header) {
  header = resource_header(header);
  if (auto type = first_match(header, kExecutableSignatures)) return type;
  // A DOS stub ("MZ") whose e_lfanew field, at 0x3C, points at the PE signature.
  constexpr std::size_t kLfanewOffset = 0x3C;
  if (bytes_equal(header, 0, "MZ") && header.size() >= kLfanewOffset + 4 &&
      bytes_equal(header, read_u32_little_endian(header, kLfanewOffset), "PE\x00\x00"sv)) {
    return "application/vnd.microsoft.portable-executable";
  }
  return std::nullopt;
}

std::optional<std::string_view> match_additional_type_pattern(Bytes header) {
  header = resource_header(header);
  if (auto type = first_match(header, kAdditionalSignatures)) return type;
  // bzip2: "BZh" and the block size, a digit from 1 to 9.
  if (bytes_equal(header, 0, "BZh") && header.size() > 3 && header[3] >= '1' && header[3] <= '9') {
    return "application/x-bzip2";
  }
  return std::nullopt;
}

std::optional<std::string_view> recognise_content_type(Bytes body) {
  const Bytes header = resource_header(body);
  if (auto type = match_scriptable_type_pattern(header)) return type;
  if (auto type = match_xml_declaration(header)) return type;
  if (bytes_equal(header, 0, "#!")) return "text/x-shellscript";
  if (bytes_equal(header, 0, "%!PS-Adobe-")) return "application/postscript";
  if (auto type = match_image_type_pattern(header)) return type;
  if (auto type = match_audio_or_video_type_pattern(header)) return type;
  if (auto type = match_font_type_pattern(header)) return type;
  if (auto type = match_document_type_pattern(header)) return type;
  if (auto type = match_archive_type_pattern(header)) return type;
  if (auto type = match_executable_type_pattern(header)) return type;
  return match_additional_type_pattern(header);
}

}  // namespace orvane::mime
