#include "url/host.h"

#include <array>

#include "url/percent_encoding.h"
#include "url/url.h"
#include "utf8/utf8.h"

namespace orvane::url::internal {
namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Anything above 2^32 is out of range for every use below; saturate there so huge inputs
// cannot overflow.
constexpr std::uint64_t kIpv4Saturated = std::uint64_t{1} << 40;

struct Ipv4Number {
  std::uint64_t value;
  bool validation_error;
};

// The IPv4 number parser.
std::optional<Ipv4Number> parse_ipv4_number(std::string_view input) {
  // 1. If input is the empty string, then return failure.
  if (input.empty()) return std::nullopt;
  bool validation_error = false;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    validation_error = true;
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    validation_error = true;
    input.remove_prefix(1);
    radix = 8;
  }
  if (input.empty()) return Ipv4Number{0, true};
  std::uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16) {
      if (!is_ascii_hex_digit(c)) return std::nullopt;
      digit = hex_value(c);
    } else {
      if (!is_ascii_digit(c) || c - '0' >= radix) return std::nullopt;
      digit = c - '0';
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kIpv4Saturated) value = kIpv4Saturated;
  }
  return Ipv4Number{value, validation_error};
}

// The ends-in-a-number checker.
bool ends_in_a_number(std::string_view input) {
  // Strip one trailing empty label ("1.2.3.4." still ends in a number).
  if (!input.empty() && input.back() == '.') {
    if (input.size() == 1) return false;
    input.remove_suffix(1);
  }
  std::size_t dot = input.rfind('.');
  std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xFF);
    if (i != 0) out += '.';
  }
  return out;
}

// The IPv4 parser.
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  // 1-2. Split on ".", dropping one trailing empty part.
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    std::size_t dot = input.find('.', start);
    std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // 3. If parts's size is greater than 4, return failure.
    if (count == 4) return std::nullopt;
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers[count++] = n->value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // 7. If any item in numbers is greater than 255 (except the last), return failure.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // 8. If the last item in numbers is >= 256^(5 - numbers's size), return failure.
  std::uint64_t limit = std::uint64_t{1} << (8 * (5 - count));
  if (numbers[count - 1] >= limit) return std::nullopt;
  std::uint64_t ipv4 = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

// The IPv6 parser.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t pointer = 0;
  const std::size_t n = input.size();
  auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(pointer) != -1) {
    if (piece_index == 8) return std::nullopt;
    if (at(pointer) == ':') {
      if (compress != -1) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    int value = 0, length = 0;
    while (length < 4 && is_ascii_hex_digit(at(pointer))) {
      value = value * 0x10 + hex_value(at(pointer));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An embedded IPv4 address for the last two pieces.
      if (length == 0) return std::nullopt;
      pointer -= static_cast<std::size_t>(length);
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(pointer))) return std::nullopt;
        while (is_ascii_digit(at(pointer))) {
          int number = at(pointer) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == -1) return std::nullopt;
    } else if (at(pointer) != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is compressed to "::".
  int compress = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_length = j - i;
      compress = i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::uint16_t piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      int digit = (piece >> shift) & 0xF;
      if (digit == 0 && !started && shift != 0) continue;
      started = true;
      out += kHex[digit];
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// The opaque-host parser.
std::optional<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return percent_encode(input, kC0ControlSet);
}

}  // namespace

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  // 1. If input starts with "[", it must end with "]" and hold an IPv6 address.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  // 2. If isOpaque is true, then return the result of opaque-host parsing input.
  if (is_opaque) return parse_opaque_host(input);
  // 4. Let domain be the result of running UTF-8 decode without BOM on the percent-decoding of
  // input.
  std::string domain;
  bool has_percent = input.find('%') != std::string_view::npos;
  if (has_percent) {
    domain = utf8::make_valid(percent_decode(input));
  }
  std::string_view domain_view = has_percent ? std::string_view(domain) : input;
  // 5. Let asciiDomain be the result of running the domain parser with domain and false.
  auto ascii_domain = domain_to_ascii(domain_view, false);
  if (!ascii_domain) return std::nullopt;
  // 7. If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain.
  if (ends_in_a_number(*ascii_domain)) {
    auto ipv4 = parse_ipv4(*ascii_domain);
    if (!ipv4) return std::nullopt;
    return serialize_ipv4(*ipv4);
  }
  return ascii_domain;
}

}  // namespace orvane::url::internal
