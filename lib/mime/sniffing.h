#pragma once

// Content sniffing after the WHATWG MIME Sniffing Standard: the byte-pattern tables and the
// "rules for identifying an unknown MIME type", computed from a resource header alone.
//
// Every function looks at no more than the first kResourceHeaderLength bytes, so a caller may
// pass a whole body. They never read outside the span, whatever it holds.
//
// Results are MIME type essences ("image/png"). The string_views point at static storage and
// stay valid for the life of the program; they never point into the input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvane::mime {

using Bytes = std::span<const std::uint8_t>;

// The bytes of a string, for callers that hold a body as text.
inline Bytes as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The standard reads at most this many bytes of a resource before deciding.
inline constexpr std::size_t kResourceHeaderLength = 1445;

// The standard's "resource header": the first kResourceHeaderLength bytes of `body`.
Bytes resource_header(Bytes body);

// The standard's byte classes.
bool is_binary_data_byte(std::uint8_t byte);      // 0x00-0x08, 0x0B, 0x0E-0x1A, 0x1C-0x1F
bool is_whitespace_byte(std::uint8_t byte);       // 0x09, 0x0A, 0x0C, 0x0D, 0x20
bool is_tag_terminating_byte(std::uint8_t byte);  // 0x20, 0x3E ('>')

// The pattern groups. Each returns the type of the first row (or signature algorithm) the
// header matches, or nullopt.

// image/x-icon, image/bmp, image/gif, image/webp, image/png, image/jpeg.
std::optional<std::string_view> match_image_type_pattern(Bytes header);
// audio/aiff, audio/mpeg (ID3 tagged, or two consecutive MPEG Layer III frames), application/ogg,
// audio/midi, video/avi, audio/wave, video/mp4, video/webm.
std::optional<std::string_view> match_audio_or_video_type_pattern(Bytes header);
// application/vnd.ms-fontobject, font/ttf, font/otf, font/collection, font/woff, font/woff2.
std::optional<std::string_view> match_font_type_pattern(Bytes header);
// application/x-gzip, application/zip, application/x-rar-compressed.
std::optional<std::string_view> match_archive_type_pattern(Bytes header);
// The rows the standard consults only with the sniff-scriptable flag: text/html (the HTML
// signatures after leading whitespace bytes, each followed by a tag-terminating byte),
// text/xml ("<?xml" after leading whitespace bytes) and application/pdf ("%PDF-").
std::optional<std::string_view> match_scriptable_type_pattern(Bytes header);

// The individual signature algorithms behind match_audio_or_video_type_pattern().
bool matches_mp4_signature(Bytes header);
bool matches_webm_signature(Bytes header);
bool matches_mp3_without_id3_signature(Bytes header);

enum class SniffScriptable { kNo, kYes };

// The standard's "rules for identifying an unknown MIME type". Always gives a type: when no
// signature matches, "text/plain" for a header without binary data bytes and
// "application/octet-stream" otherwise. Without SniffScriptable::kYes it never answers
// text/html, text/xml or application/pdf.
std::string_view identify_unknown_mime_type(
    Bytes header, SniffScriptable sniff_scriptable = SniffScriptable::kNo);

// The standard's "rules for distinguishing if a resource is text or binary": "text/plain" or
// "application/octet-stream", never a scriptable type.
std::string_view distinguish_text_or_binary(Bytes header);

}  // namespace orvane::mime
