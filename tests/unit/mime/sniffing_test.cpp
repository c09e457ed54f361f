// Content sniffing: one row per signature of the standard's tables and of our own recogniser,
// each with near misses beside it (wrong terminator byte, truncated signature, leading
// whitespace where the row allows none, bytes a mask ignores or keeps).

#include "mime/sniffing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mime/content_signature.h"
#include "mime/mime_type.h"

namespace orvane::mime {
namespace {

using namespace std::string_literals;

// Which entry point a row exercises.
enum class Sniffer {
  kImage,
  kAudioOrVideo,
  kFont,
  kArchive,
  kScriptable,
  kUnknown,            // identify_unknown_mime_type(), without the sniff-scriptable flag
  kUnknownScriptable,  // identify_unknown_mime_type(), with it
  kTextOrBinary,
  kRecognise,
  kDocument,
  kExecutable,
  kAdditional,
};

std::optional<std::string_view> run(Sniffer sniffer, Bytes bytes) {
  switch (sniffer) {
    case Sniffer::kImage:
      return match_image_type_pattern(bytes);
    case Sniffer::kAudioOrVideo:
      return match_audio_or_video_type_pattern(bytes);
    case Sniffer::kFont:
      return match_font_type_pattern(bytes);
    case Sniffer::kArchive:
      return match_archive_type_pattern(bytes);
    case Sniffer::kScriptable:
      return match_scriptable_type_pattern(bytes);
    case Sniffer::kUnknown:
      return identify_unknown_mime_type(bytes);
    case Sniffer::kUnknownScriptable:
      return identify_unknown_mime_type(bytes, SniffScriptable::kYes);
    case Sniffer::kTextOrBinary:
      return distinguish_text_or_binary(bytes);
    case Sniffer::kRecognise:
      return recognise_content_type(bytes);
    case Sniffer::kDocument:
      return match_document_type_pattern(bytes);
    case Sniffer::kExecutable:
      return match_executable_type_pattern(bytes);
    case Sniffer::kAdditional:
      return match_additional_type_pattern(bytes);
  }
  return std::nullopt;
}

// --- Builders for signatures that are more than a fixed prefix. ---

std::string u32_big_endian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string u32_little_endian(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

std::string u16_little_endian(std::uint16_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// An ISO base media file: an "ftyp" box of `box_size` bytes with the given brands, padded with
// zeros to `total` bytes.
std::string ftyp(std::uint32_t box_size, std::string_view major, std::string_view compatible,
                 std::size_t total) {
  std::string out = u32_big_endian(box_size) + "ftyp" + std::string(major) + "\0\0\0\0"s +
                    std::string(compatible);
  out.resize(total, '\0');
  return out;
}

// An MPEG audio frame: the four header bytes, then zeros up to `frame_size`.
std::string mp3_frame(std::string_view header, std::size_t frame_size) {
  std::string out(header);
  out.resize(frame_size, '\0');
  return out;
}

const std::string kMp3Header = "\xFF\xFB\x90\x00"s;  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
constexpr std::size_t kMp3FrameSize = 417;           // 144 * 128000 / 44100

// A ZIP local file header (no data descriptor) followed by its data.
std::string zip_entry(std::string_view name, std::string_view data, std::uint16_t method = 0,
                      std::uint16_t flags = 0) {
  return "PK\x03\x04"s + u16_little_endian(20) + u16_little_endian(flags) +
         u16_little_endian(method) + std::string(8, '\0') +  // time, date, CRC-32
         u32_little_endian(static_cast<std::uint32_t>(data.size())) +
         u32_little_endian(static_cast<std::uint32_t>(data.size())) +
         u16_little_endian(static_cast<std::uint16_t>(name.size())) + u16_little_endian(0) +
         std::string(name) + std::string(data);
}

// A DOS stub whose e_lfanew points at `at`, where `signature` is written.
std::string portable_executable(std::uint32_t at, std::string_view signature) {
  std::string out = "MZ";
  out.resize(0x3C, '\0');
  out += u32_little_endian(at);
  out.resize(at, '\0');
  return out + std::string(signature);
}

std::string with_offset(std::size_t offset, std::string_view bytes) {
  return std::string(offset, '\0') + std::string(bytes);
}

std::string utf16(std::string_view ascii, bool big_endian) {
  std::string out;
  for (char c : ascii) out += big_endian ? "\0"s + c : std::string(1, c) + '\0';
  return out;
}

const std::string kWebm =
    "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\xF7\x81\x01\x42\xF2\x81\x04\x42\xF3\x81\x08"
    "\x42\x82\x84webm\x42\x87\x81\x02\x42\x85\x81\x02"s;

struct Case {
  std::string name;
  Sniffer sniffer;
  std::string input;
  std::string_view expected;  // empty: no match
};

std::vector<Case> cases() {
  const std::string docx_types = zip_entry("[Content_Types].xml", std::string(300, 'x'), 8);
  return {
      // --- The HTML signatures: after leading whitespace, case-insensitive, tag-terminated.
      {"DoctypeHtml", Sniffer::kScriptable, "<!DOCTYPE HTML>", "text/html"},
      {"DoctypeLowercase", Sniffer::kScriptable, "<!doctype html>", "text/html"},
      {"DoctypeSpaceTerminated", Sniffer::kScriptable, "<!DoCtYpE hTmL ", "text/html"},
      {"DoctypeWithoutSpace", Sniffer::kScriptable, "<!DOCTYPEHTML>", ""},
      {"DoctypeTruncated", Sniffer::kScriptable, "<!DOCTYPE HTM", ""},
      {"DoctypeNoTerminator", Sniffer::kScriptable, "<!DOCTYPE HTML", ""},
      {"Html", Sniffer::kScriptable, "<html>", "text/html"},
      {"HtmlTagWithAttributes", Sniffer::kScriptable, "<HTML lang=en>", "text/html"},
      {"HtmlWrongTerminator", Sniffer::kScriptable, "<htmlx>", ""},
      {"HtmlTabIsNotTagTerminating", Sniffer::kScriptable, "<html\t>", ""},
      {"HtmlSlashIsNotTagTerminating", Sniffer::kScriptable, "<html/>", ""},
      {"Head", Sniffer::kScriptable, "<head>", "text/html"},
      {"Script", Sniffer::kScriptable, "<script>", "text/html"},
      {"Iframe", Sniffer::kScriptable, "<iframe ", "text/html"},
      {"H1", Sniffer::kScriptable, "<h1>", "text/html"},
      {"H2IsNotASignature", Sniffer::kScriptable, "<h2>", ""},
      {"Div", Sniffer::kScriptable, "<DIV>", "text/html"},
      {"Font", Sniffer::kScriptable, "<font ", "text/html"},
      {"Table", Sniffer::kScriptable, "<table>", "text/html"},
      {"A", Sniffer::kScriptable, "<a href=x>", "text/html"},
      {"AbbrIsNotA", Sniffer::kScriptable, "<abbr>", ""},
      {"Style", Sniffer::kScriptable, "<style>", "text/html"},
      {"Title", Sniffer::kScriptable, "<title>", "text/html"},
      {"B", Sniffer::kScriptable, "<b>", "text/html"},
      {"Body", Sniffer::kScriptable, "<body>", "text/html"},
      {"Br", Sniffer::kScriptable, "<br>", "text/html"},
      {"P", Sniffer::kScriptable, "<p>", "text/html"},
      {"PTruncated", Sniffer::kScriptable, "<p", ""},
      {"Comment", Sniffer::kScriptable, "<!-- x -->", "text/html"},
      {"CommentNeedsTerminator", Sniffer::kScriptable, "<!--x-->", ""},
      {"LeadingWhitespaceBytes", Sniffer::kScriptable, " \t\n\x0C\r<p>", "text/html"},
      {"VerticalTabIsNotWhitespace", Sniffer::kScriptable, "\x0B<p>", ""},
      {"NbspIsNotWhitespace", Sniffer::kScriptable, "\xC2\xA0<p>", ""},
      {"TextBeforeTag", Sniffer::kScriptable, "x<p>", ""},
      {"HighBitLetterIsNotCaseFolded", Sniffer::kScriptable, "<\xC8TML>", ""},
      {"Xml", Sniffer::kScriptable, "<?xml version=\"1.0\"?>", "text/xml"},
      {"XmlAfterWhitespace", Sniffer::kScriptable, "\r\n <?xml", "text/xml"},
      {"XmlIsCaseSensitive", Sniffer::kScriptable, "<?XML version=\"1.0\"?>", ""},
      {"Pdf", Sniffer::kScriptable, "%PDF-1.7", "application/pdf"},
      {"PdfNoLeadingWhitespace", Sniffer::kScriptable, " %PDF-1.7", ""},
      {"PdfTruncated", Sniffer::kScriptable, "%PDF", ""},

      // --- The rules for identifying an unknown MIME type.
      {"UnknownHtmlOnlyWhenScriptable", Sniffer::kUnknown, "<html>", "text/plain"},
      {"UnknownHtmlScriptable", Sniffer::kUnknownScriptable, "<html>", "text/html"},
      {"UnknownPdfNotScriptable", Sniffer::kUnknown, "%PDF-1.4\n\x01", "application/octet-stream"},
      {"UnknownPostScript", Sniffer::kUnknown, "%!PS-Adobe-3.0", "application/postscript"},
      {"UnknownPostScriptTruncated", Sniffer::kUnknown, "%!PS-Adobe", "text/plain"},
      {"UnknownUtf16BeBom", Sniffer::kUnknown, "\xFE\xFF\x00\x41"s, "text/plain"},
      {"UnknownUtf16LeBom", Sniffer::kUnknown, "\xFF\xFE\x41\x00"s, "text/plain"},
      {"UnknownUtf8Bom", Sniffer::kUnknown, "\xEF\xBB\xBF\x01"s, "text/plain"},
      {"UnknownBomRowNeedsFourBytes", Sniffer::kUnknown, "\xFE\xFF\x00"s,
       "application/octet-stream"},
      {"UnknownImage", Sniffer::kUnknown, "GIF89a\x01\x00"s, "image/gif"},
      {"UnknownAudio", Sniffer::kUnknown, "OggS\x00\x02"s, "application/ogg"},
      {"UnknownArchive", Sniffer::kUnknown, "PK\x03\x04\x14\x00"s, "application/zip"},
      {"UnknownFontIsNotSniffed", Sniffer::kUnknown, "wOFF\x00\x01\x00\x00"s,
       "application/octet-stream"},
      {"UnknownPlainText", Sniffer::kUnknown, "hello, world\n", "text/plain"},
      {"UnknownEmptyIsText", Sniffer::kUnknown, "", "text/plain"},
      {"UnknownFormFeedAndEscapeAreText", Sniffer::kUnknown, "a\x0C\x1B[0m", "text/plain"},
      {"UnknownNulIsBinary", Sniffer::kUnknown, "abc\x00"s, "application/octet-stream"},
      {"UnknownUnitSeparatorIsBinary", Sniffer::kUnknown, "abc\x1F", "application/octet-stream"},
      {"UnknownBinaryPastHeaderIgnored", Sniffer::kUnknown,
       std::string(kResourceHeaderLength, 'a') + "\x00"s, "text/plain"},
      {"TextOrBinaryBom", Sniffer::kTextOrBinary, "\xFE\xFF\x00"s, "text/plain"},
      {"TextOrBinaryUtf8Bom", Sniffer::kTextOrBinary, "\xEF\xBB\xBF\x00"s, "text/plain"},
      {"TextOrBinaryText", Sniffer::kTextOrBinary, "plain", "text/plain"},
      {"TextOrBinaryBinary", Sniffer::kTextOrBinary, "\x89PNG\r\n\x1A\n",
       "application/octet-stream"},
      {"TextOrBinaryNeverHtml", Sniffer::kTextOrBinary, "<html>", "text/plain"},

      // --- Images.
      {"Icon", Sniffer::kImage, "\x00\x00\x01\x00\x01\x00"s, "image/x-icon"},
      {"Cursor", Sniffer::kImage, "\x00\x00\x02\x00\x01\x00"s, "image/x-icon"},
      {"IconWrongType", Sniffer::kImage, "\x00\x00\x03\x00\x01\x00"s, ""},
      {"Bmp", Sniffer::kImage, "BM\x36\x00"s, "image/bmp"},
      {"BmpLowercase", Sniffer::kImage, "bm\x36\x00"s, ""},
      {"Gif87a", Sniffer::kImage, "GIF87a", "image/gif"},
      {"Gif89a", Sniffer::kImage, "GIF89a", "image/gif"},
      {"Gif88a", Sniffer::kImage, "GIF88a", ""},
      {"GifTruncated", Sniffer::kImage, "GIF89", ""},
      {"Webp", Sniffer::kImage, "RIFF\x24\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"WebpAnySizeBytes", Sniffer::kImage, "RIFF\xFF\xFF\xFF\xFFWEBPVP8L"s, "image/webp"},
      {"WebpWrongFourCc", Sniffer::kImage, "RIFF\x24\x00\x00\x00WEBPXP8 "s, ""},
      {"WebpTruncated", Sniffer::kImage, "RIFF\x24\x00\x00\x00WEBPV"s, ""},
      {"Png", Sniffer::kImage, "\x89PNG\r\n\x1A\n\x00\x00"s, "image/png"},
      {"PngWrongLineEnding", Sniffer::kImage, "\x89PNG\n\r\x1A\n", ""},
      {"Jpeg", Sniffer::kImage, "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"JpegTruncated", Sniffer::kImage, "\xFF\xD8", ""},
      {"ImageNoLeadingWhitespace", Sniffer::kImage, " GIF89a", ""},

      // --- Audio and video.
      {"Aiff", Sniffer::kAudioOrVideo,
       "FORM\x00\x01\x02\x03"
       "AIFF"s,
       "audio/aiff"},
      {"AiffWrongForm", Sniffer::kAudioOrVideo,
       "FORM\x00\x01\x02\x03"
       "AIFC"s,
       ""},
      {"Id3", Sniffer::kAudioOrVideo, "ID3\x04\x00"s, "audio/mpeg"},
      {"Id3Lowercase", Sniffer::kAudioOrVideo, "id3\x04\x00"s, ""},
      {"Ogg", Sniffer::kAudioOrVideo, "OggS\x00\x02"s, "application/ogg"},
      {"OggWithoutNul", Sniffer::kAudioOrVideo, "OggS\x01\x02"s, ""},
      {"Midi", Sniffer::kAudioOrVideo, "MThd\x00\x00\x00\x06\x00\x01"s, "audio/midi"},
      {"MidiWrongHeaderLength", Sniffer::kAudioOrVideo, "MThd\x00\x00\x00\x07"s, ""},
      {"Avi", Sniffer::kAudioOrVideo,
       "RIFF\x10\x20\x30\x40"
       "AVI LIST"s,
       "video/avi"},
      {"AviWithoutSpace", Sniffer::kAudioOrVideo,
       "RIFF\x10\x20\x30\x40"
       "AVIX"s,
       ""},
      {"Wave", Sniffer::kAudioOrVideo, "RIFF\x10\x20\x30\x40WAVEfmt "s, "audio/wave"},
      {"Mp4MajorBrand", Sniffer::kAudioOrVideo, ftyp(24, "mp42", "isom", 24), "video/mp4"},
      {"Mp4CompatibleBrand", Sniffer::kAudioOrVideo, ftyp(24, "isom", "iso2mp41", 32), "video/mp4"},
      {"Mp4NoMp4Brand", Sniffer::kAudioOrVideo, ftyp(24, "isom", "iso2avc1", 32), ""},
      {"Mp4BoxSizeNotMultipleOfFour", Sniffer::kAudioOrVideo, ftyp(23, "mp42", "isom", 24), ""},
      {"Mp4BoxLargerThanHeader", Sniffer::kAudioOrVideo, ftyp(64, "mp42", "isom", 24), ""},
      {"Mp4BrandOutsideBox", Sniffer::kAudioOrVideo, ftyp(16, "isom", "mp41", 24), ""},
      {"Mp4Truncated", Sniffer::kAudioOrVideo,
       "\x00\x00\x00\x0C"
       "ftypmp4"s,
       ""},
      {"Webm", Sniffer::kAudioOrVideo, kWebm, "video/webm"},
      {"WebmPaddedDocType", Sniffer::kAudioOrVideo,
       "\x1A\x45\xDF\xA3\x9F\x42\x82\x87\x00\x00\x00webm\x42\x87"s, "video/webm"},
      {"MatroskaIsNotWebm", Sniffer::kAudioOrVideo,
       "\x1A\x45\xDF\xA3\xA3\x42\x82\x88matroska\x42\x87\x81\x02"s, ""},
      {"WebmWithoutDocType", Sniffer::kAudioOrVideo, "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01"s, ""},
      {"WebmDocTypeAtEnd", Sniffer::kAudioOrVideo, "\x1A\x45\xDF\xA3\x42\x82\x84webm"s, ""},
      {"Mp3WithoutId3", Sniffer::kAudioOrVideo, mp3_frame(kMp3Header, kMp3FrameSize) + kMp3Header,
       "audio/mpeg"},
      {"Mp3Padded", Sniffer::kAudioOrVideo,
       mp3_frame("\xFF\xFB\x92\x00"s, kMp3FrameSize + 1) + kMp3Header, "audio/mpeg"},
      {"Mpeg2Layer3", Sniffer::kAudioOrVideo,
       mp3_frame("\xFF\xF3\x80\x00"s, 208) + "\xFF\xF3\x80\x00"s, "audio/mpeg"},
      {"Mpeg25Layer3", Sniffer::kAudioOrVideo,
       mp3_frame("\xFF\xE3\x80\x00"s, 417) + "\xFF\xE3\x80\x00"s, "audio/mpeg"},
      {"Mp3SecondFrameMisplaced", Sniffer::kAudioOrVideo,
       mp3_frame(kMp3Header, kMp3FrameSize + 1) + kMp3Header, ""},
      {"Mp3SingleFrame", Sniffer::kAudioOrVideo, mp3_frame(kMp3Header, kMp3FrameSize), ""},
      {"Mp3Layer2", Sniffer::kAudioOrVideo,
       mp3_frame("\xFF\xFD\x90\x00"s, kMp3FrameSize) + "\xFF\xFD\x90\x00"s, ""},
      {"Mp3BadBitrate", Sniffer::kAudioOrVideo,
       mp3_frame("\xFF\xFB\xF0\x00"s, kMp3FrameSize) + kMp3Header, ""},
      {"Mp3FreeBitrate", Sniffer::kAudioOrVideo, "\xFF\xFB\x00\x00\xFF\xFB\x00\x00"s, ""},
      {"Mp3BadSampleRate", Sniffer::kAudioOrVideo,
       mp3_frame("\xFF\xFB\x9C\x00"s, kMp3FrameSize) + kMp3Header, ""},
      {"Mp3ReservedVersion", Sniffer::kAudioOrVideo,
       mp3_frame("\xFF\xEB\x90\x00"s, kMp3FrameSize) + "\xFF\xEB\x90\x00"s, ""},
      {"Mp3Truncated", Sniffer::kAudioOrVideo, "\xFF\xFB\x90"s, ""},

      // --- Fonts.
      {"EmbeddedOpenType", Sniffer::kFont, with_offset(34, "LP\x02\x00"s),
       "application/vnd.ms-fontobject"},
      {"EmbeddedOpenTypeAnyLeadingBytes", Sniffer::kFont, std::string(34, '\x7F') + "LP",
       "application/vnd.ms-fontobject"},
      {"EmbeddedOpenTypeMisplaced", Sniffer::kFont, with_offset(33, "LP\x02\x00"s), ""},
      {"TrueType", Sniffer::kFont, "\x00\x01\x00\x00\x00\x0A"s, "font/ttf"},
      {"TrueTypeWrongVersion", Sniffer::kFont, "\x00\x02\x00\x00\x00\x0A"s, ""},
      {"OpenType", Sniffer::kFont, "OTTO\x00\x0A"s, "font/otf"},
      {"OpenTypeLowercase", Sniffer::kFont, "otto\x00\x0A"s, ""},
      {"TrueTypeCollection", Sniffer::kFont, "ttcf\x00\x01"s, "font/collection"},
      {"Woff", Sniffer::kFont, "wOFF\x00\x01\x00\x00"s, "font/woff"},
      {"Woff2", Sniffer::kFont, "wOF2\x00\x01\x00\x00"s, "font/woff2"},
      {"WoffUnknownVersion", Sniffer::kFont, "wOF3\x00\x01\x00\x00"s, ""},

      // --- Archives.
      {"Gzip", Sniffer::kArchive, "\x1F\x8B\x08\x00"s, "application/x-gzip"},
      {"GzipOtherMethod", Sniffer::kArchive, "\x1F\x8B\x07\x00"s, ""},
      {"Zip", Sniffer::kArchive, "PK\x03\x04\x14\x00"s, "application/zip"},
      {"ZipCentralDirectoryOnly", Sniffer::kArchive, "PK\x05\x06\x00\x00"s, ""},
      {"Rar4", Sniffer::kArchive, "Rar!\x1A\x07\x00\xCF"s, "application/x-rar-compressed"},
      {"RarWithSpace", Sniffer::kArchive, "Rar \x1A\x07\x00\xCF"s, ""},
      {"Rar5IsNotInTheStandardTable", Sniffer::kArchive, "Rar!\x1A\x07\x01\x00"s, ""},

      // --- Our recogniser: what the standard's tables give, plus our own rules.
      {"RecogniseHtml", Sniffer::kRecognise, "\n\n<!DOCTYPE html>\n<html>", "text/html"},
      {"RecogniseHtmlBehindBomIsLeftToExtension", Sniffer::kRecognise, "\xEF\xBB\xBF<html>", ""},
      {"RecogniseXml", Sniffer::kRecognise, "<?xml version=\"1.0\"?><svg/>", "text/xml"},
      {"RecogniseXmlAfterUtf8Bom", Sniffer::kRecognise, "\xEF\xBB\xBF <?xml ", "text/xml"},
      {"RecogniseXmlAfterUtf16LeBom", Sniffer::kRecognise,
       "\xFF\xFE"s + utf16("\r\n<?xml version=\"1.0\"?>", false), "text/xml"},
      {"RecogniseXmlAfterUtf16BeBom", Sniffer::kRecognise,
       "\xFE\xFF"s + utf16("<?xml version=\"1.0\"?>", true), "text/xml"},
      {"RecogniseUtf16WithoutBom", Sniffer::kRecognise, utf16("<?xml", false), ""},
      {"RecogniseUtf16WrongByteOrder", Sniffer::kRecognise, "\xFE\xFF"s + utf16("<?xml", false),
       ""},
      {"RecogniseUtf16NonAsciiWhitespace", Sniffer::kRecognise,
       "\xFF\xFE\x20\x01"s + utf16("<?xml", false), ""},
      {"RecogniseXmlTruncated", Sniffer::kRecognise, "\xEF\xBB\xBF<?xm", ""},
      {"RecogniseBareSvgIsLeftToExtension", Sniffer::kRecognise, "<svg xmlns=\"x\">", ""},
      {"RecogniseShebang", Sniffer::kRecognise, "#!/bin/sh\necho hi\n", "text/x-shellscript"},
      {"RecogniseShebangNotAfterWhitespace", Sniffer::kRecognise, " #!/bin/sh", ""},
      {"RecogniseHashOnly", Sniffer::kRecognise, "# title", ""},
      {"RecognisePdf", Sniffer::kRecognise, "%PDF-1.7\n", "application/pdf"},
      {"RecognisePostScript", Sniffer::kRecognise, "%!PS-Adobe-3.0\n", "application/postscript"},
      {"RecognisePng", Sniffer::kRecognise, "\x89PNG\r\n\x1A\n", "image/png"},
      {"RecogniseMp4", Sniffer::kRecognise, ftyp(24, "mp42", "isom", 24), "video/mp4"},
      {"RecogniseWoff2", Sniffer::kRecognise, "wOF2\x00\x01\x00\x00"s, "font/woff2"},
      {"RecogniseGzip", Sniffer::kRecognise, "\x1F\x8B\x08\x00"s, "application/x-gzip"},
      {"RecognisePlainZip", Sniffer::kRecognise, zip_entry("a.txt", "hello"), "application/zip"},
      {"RecogniseDocx", Sniffer::kRecognise,
       docx_types + zip_entry("_rels/.rels", std::string(200, 'r'), 8) +
           zip_entry("word/document.xml", "x", 8),
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"RecogniseCss", Sniffer::kRecognise, "body { color: red; }\n", ""},
      {"RecogniseCssWithBom", Sniffer::kRecognise,
       "\xEF\xBB\xBF"
       "body{}"s,
       ""},
      {"RecogniseScript", Sniffer::kRecognise, "export const x = 1;\n", ""},
      {"RecogniseJson", Sniffer::kRecognise, "{\"a\": 1}", ""},
      {"RecogniseBinaryWithoutSignature", Sniffer::kRecognise, "\x00\x01\x02\x03\x04"s, ""},
      {"RecogniseEmpty", Sniffer::kRecognise, "", ""},
      {"RecogniseHtmlPastHeader", Sniffer::kRecognise,
       std::string(kResourceHeaderLength - 5, ' ') + "<html>", ""},
      {"RecogniseHtmlAtHeaderEnd", Sniffer::kRecognise,
       std::string(kResourceHeaderLength - 6, ' ') + "<html>", "text/html"},

      // --- Office documents.
      {"Rtf", Sniffer::kDocument, "{\\rtf1\\ansi", "application/rtf"},
      {"RtfUppercase", Sniffer::kDocument, "{\\RTF1", ""},
      {"OleCompoundFile", Sniffer::kDocument, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00"s,
       "application/x-ole-storage"},
      {"OleTruncated", Sniffer::kDocument, "\xD0\xCF\x11\xE0\xA1\xB1\x1A", ""},
      {"OpenDocumentText", Sniffer::kDocument,
       zip_entry("mimetype", "application/vnd.oasis.opendocument.text") +
           zip_entry("content.xml", "x", 8),
       "application/vnd.oasis.opendocument.text"},
      {"OpenDocumentSpreadsheet", Sniffer::kDocument,
       zip_entry("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
       "application/vnd.oasis.opendocument.spreadsheet"},
      {"Epub", Sniffer::kDocument, zip_entry("mimetype", "application/epub+zip"),
       "application/epub+zip"},
      {"PackageTypeMustBeKnown", Sniffer::kDocument, zip_entry("mimetype", "text/html"), ""},
      {"PackageTypeMustBeWhole", Sniffer::kDocument,
       zip_entry("mimetype", "application/vnd.oasis.opendocument.textx"), ""},
      {"PackageMimetypeMustBeStored", Sniffer::kDocument,
       zip_entry("mimetype", "application/epub+zip", 8), ""},
      {"PackageMimetypeMustComeFirst", Sniffer::kDocument,
       zip_entry("a", "b") + zip_entry("mimetype", "application/epub+zip"), ""},
      {"PackageMimetypeTruncated", Sniffer::kDocument,
       zip_entry("mimetype", "application/epub+zip").substr(0, 45), ""},
      {"Xlsx", Sniffer::kDocument, docx_types + zip_entry("xl/workbook.xml", "x", 8),
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"Pptx", Sniffer::kDocument, zip_entry("ppt/presentation.xml", "x", 8),
       "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"OfficeEntryBeyondHeader", Sniffer::kDocument,
       zip_entry("a", std::string(kResourceHeaderLength, 'a')) + zip_entry("word/x", "x"), ""},
      {"OfficeEntryAfterDataDescriptor", Sniffer::kDocument,
       zip_entry("a", "", 8, 0x08) + zip_entry("word/x", "x"), ""},
      {"OfficeFolderNameMustBePrefix", Sniffer::kDocument, zip_entry("a/word/x", "x"), ""},

      // --- Executables.
      {"Wasm", Sniffer::kExecutable,
       "\x00"
       "asm\x01\x00\x00\x00"s,
       "application/wasm"},
      {"WasmWrongMagic", Sniffer::kExecutable,
       "\x00"
       "ASM\x01\x00\x00\x00"s,
       ""},
      {"Elf", Sniffer::kExecutable,
       "\x7F"
       "ELF\x02\x01\x01"s,
       "application/x-executable"},
      {"ElfTruncated", Sniffer::kExecutable,
       "\x7F"
       "EL"s,
       ""},
      {"MachO64", Sniffer::kExecutable, "\xCF\xFA\xED\xFE\x07\x00"s, "application/x-mach-binary"},
      {"MachO32BigEndian", Sniffer::kExecutable, "\xFE\xED\xFA\xCE\x00\x00"s,
       "application/x-mach-binary"},
      {"PortableExecutable", Sniffer::kExecutable, portable_executable(0x80, "PE\x00\x00"s),
       "application/vnd.microsoft.portable-executable"},
      {"MzWithoutPe", Sniffer::kExecutable, portable_executable(0x80, "NE\x00\x00"s), ""},
      {"MzPeOutsideHeader", Sniffer::kExecutable,
       "MZ"s + std::string(0x3A, '\0') + u32_little_endian(0xFFFFFFF0) + "PE\x00\x00"s, ""},
      {"MzPePastHeaderLength", Sniffer::kExecutable,
       portable_executable(kResourceHeaderLength - 2, "PE\x00\x00"s), ""},
      {"MzShortStub", Sniffer::kExecutable, "MZ\x90\x00"s, ""},
      {"MzText", Sniffer::kRecognise, "MZ is a postcode area", ""},

      // --- Formats beyond the standard's tables.
      {"TiffLittleEndian", Sniffer::kAdditional, "II*\x00\x08\x00"s, "image/tiff"},
      {"TiffBigEndian", Sniffer::kAdditional, "MM\x00*\x00\x00"s, "image/tiff"},
      {"TiffWrongMagic", Sniffer::kAdditional, "II+\x00\x08\x00"s, ""},
      {"Avif", Sniffer::kAdditional, ftyp(28, "avif", "mif1miaf", 28), "image/avif"},
      {"AvifSequence", Sniffer::kAdditional, ftyp(28, "avis", "msf1", 28), "image/avif"},
      {"HeicIsNotAvif", Sniffer::kAdditional, ftyp(28, "heic", "mif1", 28), ""},
      {"Flac", Sniffer::kAdditional, "fLaC\x00\x00\x00\x22"s, "audio/flac"},
      {"SevenZip", Sniffer::kAdditional, "7z\xBC\xAF\x27\x1C\x00\x04"s,
       "application/x-7z-compressed"},
      {"Bzip2", Sniffer::kAdditional, "BZh91AY&SY", "application/x-bzip2"},
      {"Bzip2BadBlockSize", Sniffer::kAdditional, "BZh01AY&SY", ""},
      {"Bzip2Truncated", Sniffer::kAdditional, "BZh", ""},
      {"Xz", Sniffer::kAdditional,
       "\xFD"
       "7zXZ\x00\x00\x04"s,
       "application/x-xz"},
      {"Zstandard", Sniffer::kAdditional, "\x28\xB5\x2F\xFD\x04\x00"s, "application/zstd"},
      {"Tar", Sniffer::kAdditional,
       with_offset(257,
                   "ustar\x00"
                   "00"s),
       "application/x-tar"},
      {"GnuTar", Sniffer::kAdditional, with_offset(257, "ustar  \x00"s), "application/x-tar"},
      {"TarMagicMisplaced", Sniffer::kAdditional,
       with_offset(256,
                   "ustar\x00"
                   "00"s),
       ""},
      {"Rar5", Sniffer::kAdditional, "Rar!\x1A\x07\x01\x00"s, "application/x-rar-compressed"},
      {"Rar5Truncated", Sniffer::kAdditional, "Rar!\x1A\x07\x01"s, ""},
  };
}

class Sniffing : public ::testing::TestWithParam<Case> {};

TEST_P(Sniffing, GivesExpectedType) {
  const Case& c = GetParam();
  const auto got = run(c.sniffer, as_bytes(c.input));
  if (c.expected.empty()) {
    EXPECT_EQ(got, std::nullopt) << "matched " << *got;
  } else {
    EXPECT_EQ(got, std::optional<std::string_view>(c.expected));
  }
}

// Every prefix of every input, through every entry point: nothing may read past the span
// (the sanitizer build checks that), and the unknown-type rules must never call a prefix
// scriptable without being asked to.
TEST_P(Sniffing, EveryPrefixIsSafe) {
  const Case& c = GetParam();
  for (std::size_t length = 0; length <= c.input.size(); ++length) {
    // A fresh copy of exactly `length` bytes, so that a read past it is a heap overflow.
    const std::vector<std::uint8_t> prefix(c.input.begin(), c.input.begin() + length);
    for (int s = 0; s <= static_cast<int>(Sniffer::kAdditional); ++s) {
      (void)run(static_cast<Sniffer>(s), prefix);
    }
    const std::string_view unknown = identify_unknown_mime_type(prefix);
    EXPECT_NE(unknown, "text/html");
    EXPECT_NE(unknown, "text/xml");
    EXPECT_NE(unknown, "application/pdf");
  }
}

INSTANTIATE_TEST_SUITE_P(Own, Sniffing, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

TEST(ResourceHeader, KeepsAtMostTheStandardLength) {
  const std::string body(5000, 'x');
  EXPECT_EQ(resource_header(as_bytes(body)).size(), kResourceHeaderLength);
  EXPECT_EQ(resource_header(as_bytes("abc")).size(), 3U);
  EXPECT_TRUE(resource_header(Bytes()).empty());
}

TEST(ByteClasses, MatchTheStandardsDefinitions) {
  std::string binary, whitespace, terminating;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    if (is_binary_data_byte(byte)) binary += static_cast<char>(b);
    if (is_whitespace_byte(byte)) whitespace += static_cast<char>(b);
    if (is_tag_terminating_byte(byte)) terminating += static_cast<char>(b);
  }
  std::string expected_binary;
  for (int b = 0x00; b <= 0x08; ++b) expected_binary += static_cast<char>(b);
  expected_binary += '\x0B';
  for (int b = 0x0E; b <= 0x1A; ++b) expected_binary += static_cast<char>(b);
  for (int b = 0x1C; b <= 0x1F; ++b) expected_binary += static_cast<char>(b);
  EXPECT_EQ(binary, expected_binary);
  EXPECT_EQ(whitespace, "\t\n\x0C\r ");
  EXPECT_EQ(terminating, " >");
}

// Each recognised type must itself be a valid MIME type that serialises to itself.
TEST(SniffingResults, AreValidMimeTypes) {
  for (const Case& c : cases()) {
    if (c.expected.empty()) continue;
    auto parsed = parse(c.expected);
    ASSERT_TRUE(parsed.has_value()) << c.name;
    EXPECT_EQ(parsed->serialize(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace orvane::mime
