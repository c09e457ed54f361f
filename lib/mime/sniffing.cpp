#include "mime/sniffing.h"

#include <algorithm>
#include <array>

#include "mime/byte_reading.h"

namespace orvane::mime {
namespace {

using namespace std::string_view_literals;
using detail::bytes_equal;
using detail::read_u32_big_endian;

enum class Leading { kNone, kWhitespace };  // "leading bytes to be ignored"
enum class Terminator { kNone, kTag };      // whether a tag-terminating byte must follow

// One row of a table of the standard. The mask has the pattern's length: 0xFF for a byte that
// must be equal, 0xDF for an ASCII letter compared case-insensitively, 0x00 for any byte. The
// tag-terminating byte some HTML rows end with is not a single byte, so it is a flag here.
struct Row {
  std::string_view pattern;
  std::string_view mask;
  Leading leading;
  std::string_view type;
  Terminator terminator = Terminator::kNone;
};

// The standard's "pattern matching algorithm".
bool pattern_matches(Bytes input, const Row& row) {
  const std::size_t length = row.pattern.size() + (row.terminator == Terminator::kTag ? 1 : 0);
  // 2. If input's length is less than pattern's length, return false.
  if (input.size() < length) return false;
  // 3-4. Skip the leading bytes to be ignored.
  std::size_t s = 0;
  if (row.leading == Leading::kWhitespace) {
    while (s < input.size() && is_whitespace_byte(input[s])) ++s;
  }
  // 5-6. Compare the masked bytes; past the end of input nothing matches.
  if (input.size() - s < length) return false;
  for (std::size_t p = 0; p < row.pattern.size(); ++p) {
    const auto mask = static_cast<std::uint8_t>(row.mask[p]);
    if ((input[s + p] & mask) != static_cast<std::uint8_t>(row.pattern[p])) return false;
  }
  return row.terminator == Terminator::kNone ||
         is_tag_terminating_byte(input[s + row.pattern.size()]);
}

template <std::size_t N>
std::optional<std::string_view> first_match(Bytes input, const std::array<Row, N>& table) {
  for (const Row& row : table) {
    if (pattern_matches(input, row)) return row.type;
  }
  return std::nullopt;
}

constexpr auto kFF = Leading::kNone;  // short names keep the tables one row per line
constexpr auto kWS = Leading::kWhitespace;
constexpr auto kTT = Terminator::kTag;

// The table of the "rules for identifying an unknown MIME type" used only with the
// sniff-scriptable flag.
constexpr std::array<Row, 19> kScriptableRows = {{
    {"<!DOCTYPE HTML", "\xFF\xFF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xFF\xDF\xDF\xDF\xDF", kWS, "text/html",
     kTT},
    {"<HTML", "\xFF\xDF\xDF\xDF\xDF", kWS, "text/html", kTT},
    {"<HEAD", "\xFF\xDF\xDF\xDF\xDF", kWS, "text/html", kTT},
    {"<SCRIPT", "\xFF\xDF\xDF\xDF\xDF\xDF\xDF", kWS, "text/html", kTT},
    {"<IFRAME", "\xFF\xDF\xDF\xDF\xDF\xDF\xDF", kWS, "text/html", kTT},
    {"<H1", "\xFF\xDF\xFF", kWS, "text/html", kTT},
    {"<DIV", "\xFF\xDF\xDF\xDF", kWS, "text/html", kTT},
    {"<FONT", "\xFF\xDF\xDF\xDF\xDF", kWS, "text/html", kTT},
    {"<TABLE", "\xFF\xDF\xDF\xDF\xDF\xDF", kWS, "text/html", kTT},
    {"<A", "\xFF\xDF", kWS, "text/html", kTT},
    {"<STYLE", "\xFF\xDF\xDF\xDF\xDF\xDF", kWS, "text/html", kTT},
    {"<TITLE", "\xFF\xDF\xDF\xDF\xDF\xDF", kWS, "text/html", kTT},
    {"<B", "\xFF\xDF", kWS, "text/html", kTT},
    {"<BODY", "\xFF\xDF\xDF\xDF\xDF", kWS, "text/html", kTT},
    {"<BR", "\xFF\xDF\xDF", kWS, "text/html", kTT},
    {"<P", "\xFF\xDF", kWS, "text/html", kTT},
    {"<!--", "\xFF\xFF\xFF\xFF", kWS, "text/html", kTT},
    {"<?xml", "\xFF\xFF\xFF\xFF\xFF", kWS, "text/xml"},
    {"%PDF-", "\xFF\xFF\xFF\xFF\xFF", kFF, "application/pdf"},
}};

// The table of the "rules for identifying an unknown MIME type" used in every case.
constexpr std::array<Row, 4> kUnknownRows = {{
    {"%!PS-Adobe-", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", kFF, "application/postscript"},
    {"\xFE\xFF\x00\x00"sv, "\xFF\xFF\x00\x00"sv, kFF, "text/plain"},  // UTF-16BE BOM
    {"\xFF\xFE\x00\x00"sv, "\xFF\xFF\x00\x00"sv, kFF, "text/plain"},  // UTF-16LE BOM
    {"\xEF\xBB\xBF\x00"sv, "\xFF\xFF\xFF\x00"sv, kFF, "text/plain"},  // UTF-8 BOM
}};

constexpr std::array<Row, 8> kImageRows = {{
    {"\x00\x00\x01\x00"sv, "\xFF\xFF\xFF\xFF", kFF, "image/x-icon"},  // Windows icon
    {"\x00\x00\x02\x00"sv, "\xFF\xFF\xFF\xFF", kFF, "image/x-icon"},  // Windows cursor
    {"BM", "\xFF\xFF", kFF, "image/bmp"},
    {"GIF87a", "\xFF\xFF\xFF\xFF\xFF\xFF", kFF, "image/gif"},
    {"GIF89a", "\xFF\xFF\xFF\xFF\xFF\xFF", kFF, "image/gif"},
    {"RIFF\x00\x00\x00\x00WEBPVP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
     kFF, "image/webp"},
    {"\x89PNG\r\n\x1A\n", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", kFF, "image/png"},
    {"\xFF\xD8\xFF", "\xFF\xFF\xFF", kFF, "image/jpeg"},
}};

constexpr std::array<Row, 6> kAudioOrVideoRows = {{
    {"\x46\x4F\x52\x4D\x00\x00\x00\x00\x41\x49\x46\x46"sv,  // "FORM", 4 bytes, "AIFF"
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, kFF, "audio/aiff"},
    {"ID3", "\xFF\xFF\xFF", kFF, "audio/mpeg"},
    {"OggS\x00"sv, "\xFF\xFF\xFF\xFF\xFF", kFF, "application/ogg"},
    {"MThd\x00\x00\x00\x06"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", kFF, "audio/midi"},
    {"\x52\x49\x46\x46\x00\x00\x00\x00\x41\x56\x49\x20"sv,  // "RIFF", 4 bytes, "AVI "
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, kFF, "video/avi"},
    {"RIFF\x00\x00\x00\x00WAVE"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, kFF,
     "audio/wave"},
}};

constexpr std::string_view kEotPattern =
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00LP"sv;
constexpr std::string_view kEotMask =
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF"sv;

constexpr std::array<Row, 6> kFontRows = {{
    {kEotPattern, kEotMask, kFF, "application/vnd.ms-fontobject"},  // 34 bytes, then "LP"
    {"\x00\x01\x00\x00"sv, "\xFF\xFF\xFF\xFF", kFF, "font/ttf"},
    {"OTTO", "\xFF\xFF\xFF\xFF", kFF, "font/otf"},
    {"ttcf", "\xFF\xFF\xFF\xFF", kFF, "font/collection"},
    {"wOFF", "\xFF\xFF\xFF\xFF", kFF, "font/woff"},
    {"wOF2", "\xFF\xFF\xFF\xFF", kFF, "font/woff2"},
}};

constexpr std::array<Row, 3> kArchiveRows = {{
    {"\x1F\x8B\x08", "\xFF\xFF\xFF", kFF, "application/x-gzip"},
    {"PK\x03\x04", "\xFF\xFF\xFF\xFF", kFF, "application/zip"},
    {"Rar!\x1A\x07\x00"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF", kFF, "application/x-rar-compressed"},
}};

// Every mask must be as long as its pattern.
template <std::size_t N>
constexpr bool masks_fit(const std::array<Row, N>& table) {
  for (const Row& row : table) {
    if (row.pattern.size() != row.mask.size()) return false;
  }
  return true;
}
static_assert(masks_fit(kScriptableRows) && masks_fit(kUnknownRows) && masks_fit(kImageRows) &&
              masks_fit(kAudioOrVideoRows) && masks_fit(kFontRows) && masks_fit(kArchiveRows));

// An MPEG audio frame header (ISO/IEC 11172-3 and 13818-3), four bytes.
//
// The standard's "match an mp3 header", "parse an mp3 frame" and "compute an mp3 frame size"
// have known errata (whatwg/mimesniff issues 70, 168, 208 and 209): operator precedence, an
// "and" that must be "or", swapped bit-rate tables and frame-size scales, and an inverted bound.
// This follows their evident intent, which is also what the MPEG audio format defines: Layer
// III only, MPEG-1 rates from the "mp3-rates" table with a scale of 144, MPEG-2 and 2.5 rates
// from the "mp2.5-rates" table with a scale of 72 and halved or quartered sample rates.
struct Mp3FrameHeader {
  std::uint32_t version;  // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5 (1 is reserved)
  std::uint32_t bitrate_index;
  std::uint32_t sample_rate_index;
  std::uint32_t pad;
};

// The standard's "match an mp3 header", at offset s.
std::optional<Mp3FrameHeader> match_mp3_header(Bytes sequence, std::size_t s) {
  if (s > sequence.size() || sequence.size() - s < 4) return std::nullopt;
  // Twelve bits of frame sync, then the version, layer and rate fields.
  if (sequence[s] != 0xFF || (sequence[s + 1] & 0xE0) != 0xE0) return std::nullopt;
  const std::uint32_t version = (sequence[s + 1] & 0x18) >> 3;
  const std::uint32_t layer = (sequence[s + 1] & 0x06) >> 1;
  const std::uint32_t bitrate_index = (sequence[s + 2] & 0xF0) >> 4;
  const std::uint32_t sample_rate_index = (sequence[s + 2] & 0x0C) >> 2;
  if (version == 1 || layer == 0 || bitrate_index == 15 || sample_rate_index == 3) {
    return std::nullopt;
  }
  // "final-layer" is 4 - layer; only Layer III (layer bits 01) is MP3.
  if (4 - layer != 3) return std::nullopt;
  return Mp3FrameHeader{version, bitrate_index, sample_rate_index, (sequence[s + 2] & 0x02u) >> 1};
}

// The standard's "compute an mp3 frame size": the length in bytes of the frame, header
// included.
std::size_t mp3_frame_size(const Mp3FrameHeader& header) {
  constexpr std::array<std::uint32_t, 15> kMp3Rates = {0,      32000,  40000,  48000,  56000,
                                                       64000,  80000,  96000,  112000, 128000,
                                                       160000, 192000, 224000, 256000, 320000};
  constexpr std::array<std::uint32_t, 15> kMp25Rates = {0,     8000,   16000,  24000,  32000,
                                                        40000, 48000,  56000,  64000,  80000,
                                                        96000, 112000, 128000, 144000, 160000};
  constexpr std::array<std::uint32_t, 3> kSampleRates = {44100, 48000, 32000};
  const bool mpeg1 = header.version == 3;
  const std::uint32_t bitrate =
      mpeg1 ? kMp3Rates[header.bitrate_index] : kMp25Rates[header.bitrate_index];
  std::uint32_t sample_rate = kSampleRates[header.sample_rate_index];
  if (header.version == 2) sample_rate /= 2;
  if (header.version == 0) sample_rate /= 4;
  const std::uint32_t scale = mpeg1 ? 144 : 72;
  return std::size_t{bitrate} * scale / sample_rate + header.pad;
}

}  // namespace

Bytes resource_header(Bytes body) {
  return body.first(std::min(body.size(), kResourceHeaderLength));
}

bool is_binary_data_byte(std::uint8_t byte) {
  return byte <= 0x08 || byte == 0x0B || (byte >= 0x0E && byte <= 0x1A) ||
         (byte >= 0x1C && byte <= 0x1F);
}

bool is_whitespace_byte(std::uint8_t byte) {
  return byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D || byte == 0x20;
}

bool is_tag_terminating_byte(std::uint8_t byte) { return byte == 0x20 || byte == 0x3E; }

std::optional<std::string_view> match_image_type_pattern(Bytes header) {
  return first_match(resource_header(header), kImageRows);
}

std::optional<std::string_view> match_audio_or_video_type_pattern(Bytes header) {
  header = resource_header(header);
  if (auto type = first_match(header, kAudioOrVideoRows)) return type;
  if (matches_mp4_signature(header)) return "video/mp4";
  if (matches_webm_signature(header)) return "video/webm";
  if (matches_mp3_without_id3_signature(header)) return "audio/mpeg";
  return std::nullopt;
}

std::optional<std::string_view> match_font_type_pattern(Bytes header) {
  return first_match(resource_header(header), kFontRows);
}

std::optional<std::string_view> match_archive_type_pattern(Bytes header) {
  return first_match(resource_header(header), kArchiveRows);
}

std::optional<std::string_view> match_scriptable_type_pattern(Bytes header) {
  return first_match(resource_header(header), kScriptableRows);
}

bool matches_mp4_signature(Bytes header) {
  const Bytes sequence = resource_header(header);
  const std::size_t length = sequence.size();
  // 3. If length is less than 12, return false.
  if (length < 12) return false;
  // 4-5. The first box must fit in the sequence and have a size that is a multiple of 4.
  const std::uint32_t box_size = read_u32_big_endian(sequence, 0);
  if (length < box_size || box_size % 4 != 0) return false;
  // 6. It must be the "ftyp" box.
  if (!bytes_equal(sequence, 4, "ftyp")) return false;
  // 7. The major brand is "mp4?".
  if (bytes_equal(sequence, 8, "mp4")) return true;
  // 8-9. Or one of the compatible brands after the minor version is.
  for (std::size_t bytes_read = 16; bytes_read < box_size; bytes_read += 4) {
    if (bytes_equal(sequence, bytes_read, "mp4")) return true;
  }
  return false;
}

bool matches_webm_signature(Bytes header) {
  const Bytes sequence = resource_header(header);
  const std::size_t length = sequence.size();
  // 3-4. The EBML magic number.
  if (length < 4 || !bytes_equal(sequence, 0, "\x1A\x45\xDF\xA3")) return false;
  // 5-6. Look for the DocType element (ID 0x4282) in the first 38 bytes.
  for (std::size_t iter = 4; iter < length && iter < 38; ++iter) {
    if (!bytes_equal(sequence, iter, "\x42\x82")) continue;
    // 6.1-2. Skip the ID.
    std::size_t at = iter + 2;
    if (at >= length) return false;
    // 6.3-4. Skip the element's size, a vint whose length is one more than the number of
    // leading zero bits of its first byte (eight at most).
    std::size_t number_size = 1;
    for (std::uint8_t mask = 0x80; number_size < 8 && number_size < length; mask >>= 1) {
      if ((sequence[at] & mask) != 0) break;
      ++number_size;
    }
    at += number_size;
    // 6.5. Four bytes must remain for "webm".
    if (at >= length || length - at <= 4) return false;
    // 6.6-7. "Matching a padded sequence": "webm", possibly after 0x00 bytes.
    while (at < length && sequence[at] == 0x00) ++at;
    if (bytes_equal(sequence, at, "webm")) return true;
  }
  return false;
}

bool matches_mp3_without_id3_signature(Bytes header) {
  const Bytes sequence = resource_header(header);
  // 3-4. A frame header at the start.
  std::size_t s = 0;
  const auto first = match_mp3_header(sequence, s);
  if (!first) return false;
  // 5-7. The frame's length must be plausible and stay inside the sequence.
  const std::size_t skipped_bytes = mp3_frame_size(*first);
  if (skipped_bytes < 4 || skipped_bytes > sequence.size() - s) return false;
  // 8-9. Another frame header must follow it.
  s += skipped_bytes;
  return match_mp3_header(sequence, s).has_value();
}

std::string_view identify_unknown_mime_type(Bytes header, SniffScriptable sniff_scriptable) {
  header = resource_header(header);
  // 1. The scriptable types only when asked for.
  if (sniff_scriptable == SniffScriptable::kYes) {
    if (auto type = first_match(header, kScriptableRows)) return *type;
  }
  // 2. PostScript and the byte-order marks.
  if (auto type = first_match(header, kUnknownRows)) return *type;
  // 3-8. Images, then audio and video, then archives. (Fonts are left out on purpose, as
  // browsers do.)
  if (auto type = match_image_type_pattern(header)) return *type;
  if (auto type = match_audio_or_video_type_pattern(header)) return *type;
  if (auto type = match_archive_type_pattern(header)) return *type;
  // 9-10. Text, unless a binary data byte says otherwise.
  if (std::none_of(header.begin(), header.end(), is_binary_data_byte)) return "text/plain";
  return "application/octet-stream";
}

std::string_view distinguish_text_or_binary(Bytes header) {
  header = resource_header(header);
  // 2-3. A byte-order mark means text.
  if (bytes_equal(header, 0, "\xFE\xFF") || bytes_equal(header, 0, "\xFF\xFE") ||
      bytes_equal(header, 0, "\xEF\xBB\xBF")) {
    return "text/plain";
  }
  // 4-5. Otherwise text unless a binary data byte says otherwise.
  if (std::none_of(header.begin(), header.end(), is_binary_data_byte)) return "text/plain";
  return "application/octet-stream";
}

}  // namespace orvane::mime
