#pragma once

// Recognising the content type of a body we serve ourselves, by its leading bytes alone.
//
// The standard's sniffing answers a browser's question ("what may this response be treated
// as?"). Ours is a server's: give a built-in asset a content type from what it is, and leave
// anything unrecognised to the caller's extension table. So recognise_content_type() never
// guesses "text/plain" or "application/octet-stream" from the absence of a signature, and a
// byte-order mark alone decides nothing (a UTF-8 script or style sheet often starts with one).
//
// Results are static strings, as in sniffing.h.

#include <optional>
#include <string_view>

#include "mime/sniffing.h"

namespace orvane::mime {

// In this order, the first that matches:
//  1. the standard's HTML signatures after leading whitespace bytes, each followed by a space
//     or '>' (text/html); "<?xml" after leading whitespace bytes (text/xml); "%PDF-";
//  2. an XML declaration after a byte-order mark (UTF-8, UTF-16LE or UTF-16BE, the
//     declaration in that encoding) and whitespace (text/xml);
//  3. "#!" as the first two bytes (text/x-shellscript);
//  4. "%!PS-Adobe-" (application/postscript), then the standard's image, audio and video, and
//     font groups, then match_document_type_pattern(), the standard's archive group,
//     match_executable_type_pattern() and match_additional_type_pattern().
// nullopt when nothing matches.
std::optional<std::string_view> recognise_content_type(Bytes body);

// text/xml for "<?xml" after an optional byte-order mark and whitespace bytes, in the encoding
// the mark names (UTF-8 when there is none).
std::optional<std::string_view> match_xml_declaration(Bytes header);

// Office documents: application/rtf; the OpenDocument types and application/epub+zip, from
// the stored "mimetype" entry that must open such a ZIP package; the Office Open XML
// word-processing, spreadsheet and presentation types, from the entry names of the local file
// headers inside the header; application/x-ole-storage for an OLE compound file (legacy
// Office documents, whose exact kind lies beyond the header).
std::optional<std::string_view> match_document_type_pattern(Bytes header);

// Programs: application/wasm, application/x-executable (ELF),
// application/vnd.microsoft.portable-executable (an "MZ" stub whose e_lfanew points at "PE\0\0"
// inside the header), application/x-mach-binary (thin Mach-O, either byte order).
std::optional<std::string_view> match_executable_type_pattern(Bytes header);

// Common formats the standard's tables leave out: image/tiff, image/avif, audio/flac,
// application/x-7z-compressed, application/x-bzip2, application/x-xz, application/zstd,
// application/x-tar (POSIX "ustar") and RAR 5 (application/x-rar-compressed).
std::optional<std::string_view> match_additional_type_pattern(Bytes header);

}  // namespace orvane::mime
