// The URL Standard's domain parser ("domain to ASCII" in older editions): UTS #46 ToASCII through
// ICU, with the flags the URL Standard asks for, followed by the forbidden domain code point check.
//
// ICU is pinned to the distribution's release (Debian 12: ICU 72, Unicode 15.0). UTS #46 has
// changed the status of a few dozen code points since; those are patched here by mapping them
// before ICU sees the domain (see kNewerMappings).

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <string>

#include "url/host.h"
#include "url/percent_encoding.h"
#include "url/url.h"
#include "utf8/utf8.h"

namespace orvane::url {
namespace {

// One UTS #46 object per strictness. ICU documents them as safe for concurrent use once built.
const UIDNA* uts46(bool be_strict) {
  static const UIDNA* const kLenient = [] {
    UErrorCode status = U_ZERO_ERROR;
    // CheckHyphens=false is not an ICU option: hyphen errors are dropped below.
    UIDNA* idna =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  static const UIDNA* const kStrict = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_USE_STD3_RULES,
                        &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return be_strict ? kStrict : kLenient;
}

// Code points whose UTS #46 status changed after Unicode 15.0, the table ICU 72 carries. Each row
// is a range that is either "ignored" (removed) or "mapped" to one code point each, at a fixed
// offset from the range start. The targets are valid under ICU 72, so mapping before ICU gives
// the current result. Rows come from the IdnaMappingTable of UTS #46 (revision 31 for Unicode
// 15.1 and later, checked against 17.0), restricted to code points Unicode 15.0 already assigned.
//
// Not covered, and therefore still rejected (stricter than the current table, never looser):
// U+1806 MONGOLIAN TODO SOFT HYPHEN, now "valid" (ICU cannot be told a code point it disallows is
// valid), and characters first assigned in Unicode 15.1 or later.
struct NewerMapping {
  char32_t first;
  char32_t last;
  char32_t target;  // 0: ignored; otherwise the mapping of `first`, and so on up to `last`
};

constexpr std::array<NewerMapping, 19> kNewerMappings{{
    {0x04C0, 0x04C0, 0x04CF},    // CYRILLIC LETTER PALOCHKA -> small palochka
    {0x10A0, 0x10C5, 0x2D00},    // Georgian capital letters -> Nuskhuri (Khutsuri) small letters
    {0x115F, 0x1160, 0},         // HANGUL CHOSEONG/JUNGSEONG FILLER
    {0x17B4, 0x17B5, 0},         // KHMER VOWEL INHERENT AQ/AA
    {0x180E, 0x180E, 0},         // MONGOLIAN VOWEL SEPARATOR
    {0x1E9E, 0x1E9E, 0x00DF},    // LATIN CAPITAL LETTER SHARP S -> ß (was "ss")
    {0x2061, 0x2063, 0},         // FUNCTION APPLICATION, INVISIBLE TIMES, INVISIBLE SEPARATOR
    {0x206A, 0x206F, 0},         // deprecated format characters (INHIBIT SYMMETRIC SWAPPING ...)
    {0x2132, 0x2132, 0x214E},    // TURNED CAPITAL F -> turned small f
    {0x2183, 0x2183, 0x2184},    // ROMAN NUMERAL REVERSED ONE HUNDRED -> latin small reversed c
    {0x3164, 0x3164, 0},         // HANGUL FILLER
    {0xFFA0, 0xFFA0, 0},         // HALFWIDTH HANGUL FILLER
    {0x1D173, 0x1D17A, 0},       // MUSICAL SYMBOL BEGIN BEAM ... END PHRASE
    {0x2F868, 0x2F868, 0x36FC},  // CJK compatibility ideographs whose decomposition ICU 72
    {0x2F874, 0x2F874, 0x5F53},  // treats as disallowed
    {0x2F91F, 0x2F91F, 0x243AB},
    {0x2F95F, 0x2F95F, 0x7AEE},
    {0x2F9BF, 0x2F9BF, 0x45D7},
    {0x10FFFF + 1, 0x10FFFF + 1, 0},  // sentinel: keeps the lookup loop free of a bounds check
}};

const NewerMapping* find_newer_mapping(char32_t cp) {
  if (cp < kNewerMappings.front().first) return nullptr;
  for (const NewerMapping& row : kNewerMappings) {
    if (cp < row.first) return nullptr;
    if (cp <= row.last) return &row;
  }
  return nullptr;
}

// Applies kNewerMappings to well-formed UTF-8. Returns false, leaving `out` untouched, when no
// code point of `domain` is in the table.
bool apply_newer_mappings(std::string_view domain, std::string& out) {
  std::size_t copied_up_to = 0;
  bool changed = false;
  for (std::size_t at = 0; at < domain.size();) {
    const utf8::Decoded d = utf8::decode_at(domain, at);
    const std::size_t start = at;
    at += d.length;
    const NewerMapping* row = find_newer_mapping(d.code_point);
    if (row == nullptr) continue;
    if (!changed) out.clear();
    changed = true;
    out.append(domain.substr(copied_up_to, start - copied_up_to));
    copied_up_to = at;
    if (row->target != 0) utf8::append(out, row->target + (d.code_point - row->first));
  }
  if (changed) out.append(domain.substr(copied_up_to));
  return changed;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Unicode ToASCII with CheckBidi, CheckJoiners and nontransitional processing; CheckHyphens,
// UseSTD3ASCIIRules and VerifyDnsLength follow `be_strict`. `domain` must be well-formed UTF-8.
std::optional<std::string> unicode_to_ascii(std::string_view domain, bool be_strict) {
  const UIDNA* idna = uts46(be_strict);
  if (idna == nullptr) return std::nullopt;
  std::string mapped;
  if (apply_newer_mappings(domain, mapped)) domain = mapped;
  if (domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) return std::nullopt;
  const auto length = static_cast<std::int32_t>(domain.size());
  std::string result(domain.size() * 2 + 16, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t written =
      uidna_nameToASCII_UTF8(idna, domain.data(), length, result.data(),
                             static_cast<std::int32_t>(result.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    result.resize(static_cast<std::size_t>(written));
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    written = uidna_nameToASCII_UTF8(idna, domain.data(), length, result.data(),
                                     static_cast<std::int32_t>(result.size()), &info, &status);
  }
  if (U_FAILURE(status)) return std::nullopt;
  result.resize(static_cast<std::size_t>(written));
  // ICU always checks hyphens and DNS lengths (the latter is also what reports empty labels);
  // the URL Standard asks for them only when strict.
  if (!be_strict) {
    constexpr std::uint32_t kNotAsked =
        UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
        UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
    info.errors &= ~kNotAsked;
  }
  if (info.errors != 0) return std::nullopt;
  return result;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::string well_formed;
  if (!utf8::make_valid(domain, well_formed)) domain = well_formed;
  // Strict: ToASCII's answer, with all checks on, is the answer.
  if (be_strict) return unicode_to_ascii(domain, true);
  std::optional<std::string> result;
  if (is_ascii(domain)) {
    // An ASCII domain is lowercased whatever ToASCII says about it: for web compatibility the
    // lenient domain parser accepts labels such as "xn--a" or "xn--1ug" (invalid Punycode, or
    // Punycode of a code point that would be rejected) as they are.
    result.emplace(domain.size(), '\0');
    for (std::size_t i = 0; i < domain.size(); ++i) (*result)[i] = internal::ascii_lower(domain[i]);
  } else {
    result = unicode_to_ascii(domain, false);
    if (!result) return std::nullopt;
  }
  // If result is the empty string, then return failure.
  if (result->empty()) return std::nullopt;
  // If result contains a forbidden domain code point, then return failure.
  for (char c : *result) {
    if (internal::is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
  }
  return result;
}

}  // namespace orvane::url
