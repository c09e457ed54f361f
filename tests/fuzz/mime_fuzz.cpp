// Feeds arbitrary bytes to the MIME type parser and to every content-sniffing entry point.
//
// Checked beyond "no crash, no out-of-bounds read": a parsed MIME type serialises to text that
// parses back to the same serialisation; every sniffed type is itself a valid MIME type whose
// serialisation is its essence; and the unknown-type rules never call anything scriptable
// unless asked to.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "mime/content_signature.h"
#include "mime/mime_type.h"
#include "mime/sniffing.h"

namespace {

void check_type(std::optional<std::string_view> type) {
  if (!type) return;
  auto parsed = orvane::mime::parse(*type);
  if (!parsed || parsed->serialize() != *type || !parsed->parameters().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::mime;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto parsed = parse(text);
  if (parsed) {
    const std::string serialized = parsed->serialize();
    auto reparsed = parse(serialized);
    if (!reparsed || reparsed->serialize() != serialized) std::abort();
    if (reparsed->essence() != parsed->essence()) std::abort();
  }

  const Bytes bytes(data, size);
  check_type(match_image_type_pattern(bytes));
  check_type(match_audio_or_video_type_pattern(bytes));
  check_type(match_font_type_pattern(bytes));
  check_type(match_archive_type_pattern(bytes));
  check_type(match_scriptable_type_pattern(bytes));
  check_type(match_xml_declaration(bytes));
  check_type(match_document_type_pattern(bytes));
  check_type(match_executable_type_pattern(bytes));
  check_type(match_additional_type_pattern(bytes));
  check_type(recognise_content_type(bytes));
  check_type(distinguish_text_or_binary(bytes));
  check_type(identify_unknown_mime_type(bytes, SniffScriptable::kYes));

  const std::string_view unknown = identify_unknown_mime_type(bytes);
  check_type(unknown);
  if (unknown == "text/html" || unknown == "text/xml" || unknown == "application/pdf") {
    std::abort();
  }
  return 0;
}
