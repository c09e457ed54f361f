// The basic URL parser: the state machine over the (preprocessed) input.
//
// Input is UTF-8. Ill-formed sequences are first replaced with U+FFFD; after that every state can
// work on bytes, because each state only distinguishes ASCII code points and all bytes >= 0x80
// are in every percent-encode set.

#include "url/parser.h"

#include <cstddef>
#include <string>
#include <vector>

#include "url/host.h"
#include "url/percent_encoding.h"
#include "utf8/utf8.h"

namespace orvane::url {
namespace {

using namespace internal;

// Every state of the basic URL parser, including those a caller cannot name as an override.
enum class S {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kHostname,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

S to_internal(State state) {
  switch (state) {
    case State::kSchemeStart:
      return S::kSchemeStart;
    case State::kScheme:
      return S::kScheme;
    case State::kAuthority:
      return S::kAuthority;
    case State::kHost:
      return S::kHost;
    case State::kHostname:
      return S::kHostname;
    case State::kPort:
      return S::kPort;
    case State::kPathStart:
      return S::kPathStart;
    case State::kPath:
      return S::kPath;
    case State::kOpaquePath:
      return S::kOpaquePath;
    case State::kQuery:
      return S::kQuery;
    case State::kFragment:
      return S::kFragment;
  }
  return S::kSchemeStart;
}

constexpr int kEof = -1;

bool is_c0_control_or_space(unsigned char c) { return c <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// Well-formed UTF-8, trimmed of leading and trailing C0 control or space (for a fresh parse
// only), with every ASCII tab or newline removed. Returns a view into `raw` when nothing
// changes, else into `storage`.
std::string_view preprocess(std::string_view raw, bool trim, std::string& storage) {
  std::string_view input = raw;
  if (!utf8::make_valid(raw, storage)) input = storage;
  if (trim) {
    while (!input.empty() && is_c0_control_or_space(static_cast<unsigned char>(input.front()))) {
      input.remove_prefix(1);
    }
    while (!input.empty() && is_c0_control_or_space(static_cast<unsigned char>(input.back()))) {
      input.remove_suffix(1);
    }
  }
  bool has_tab_or_newline = false;
  for (char c : input) has_tab_or_newline = has_tab_or_newline || is_tab_or_newline(c);
  if (!has_tab_or_newline) return input;
  std::string cleaned;
  cleaned.reserve(input.size());
  for (char c : input) {
    if (!is_tab_or_newline(c)) cleaned.push_back(c);
  }
  storage = std::move(cleaned);
  return storage;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") ||
         equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

// Shorten a URL's path: keeps a lone normalised drive letter of a file URL.
void shorten_path(const std::string& scheme, std::vector<std::string>& path) {
  if (scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
  if (!path.empty()) path.pop_back();
}

}  // namespace

bool Parser::run(std::string_view raw_input, const Url* base, Url& url,
                 std::optional<State> state_override) {
  const bool has_override = state_override.has_value();
  std::string storage;
  const std::string_view input = preprocess(raw_input, !has_override, storage);
  const auto n = static_cast<std::ptrdiff_t>(input.size());

  S state = has_override ? to_internal(*state_override) : S::kSchemeStart;
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  bool special = is_special_scheme(url.scheme_);
  std::ptrdiff_t pointer = 0;

  auto at = [&](std::ptrdiff_t i) -> int {
    return i >= 0 && i < n ? static_cast<unsigned char>(input[static_cast<std::size_t>(i)]) : kEof;
  };
  auto remaining = [&]() -> std::string_view {
    return pointer + 1 < n ? input.substr(static_cast<std::size_t>(pointer + 1))
                           : std::string_view();
  };
  auto from_pointer = [&]() -> std::string_view {
    return pointer < n ? input.substr(static_cast<std::size_t>(pointer)) : std::string_view();
  };
  auto set_scheme = [&](std::string scheme) {
    url.scheme_ = std::move(scheme);
    special = is_special_scheme(url.scheme_);
  };
  // A list path is needed by every state after the authority.
  auto ensure_list_path = [&]() {
    if (url.opaque_path_) {
      url.opaque_path_.reset();
      url.path_.clear();
    }
  };

  while (true) {
    const int c = at(pointer);
    switch (state) {
      case S::kSchemeStart:
        if (is_ascii_alpha(c)) {
          buffer.push_back(ascii_lower(static_cast<char>(c)));
          state = S::kScheme;
        } else if (!has_override) {
          state = S::kNoScheme;
          --pointer;
        } else {
          return false;
        }
        break;

      case S::kScheme:
        if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(ascii_lower(static_cast<char>(c)));
        } else if (c == ':') {
          if (has_override) {
            const bool buffer_special = is_special_scheme(buffer);
            // A scheme change may not flip specialness, nor make a URL with credentials, a
            // port or an empty host into a file URL. A blank record (no scheme yet, as URL
            // Pattern prepares) has no specialness to keep.
            if (!url.scheme_.empty() && special != buffer_special) return true;
            if ((url.includes_credentials() || url.port_) && buffer == "file") return true;
            if (url.scheme_ == "file" && url.host_ && url.host_->empty()) return true;
          }
          set_scheme(std::move(buffer));
          buffer.clear();
          if (has_override) {
            if (url.port_ && url.port_ == default_port(url.scheme_)) url.port_.reset();
            return true;
          }
          if (url.scheme_ == "file") {
            state = S::kFile;
          } else if (special && base != nullptr && base->scheme_ == url.scheme_) {
            state = S::kSpecialRelativeOrAuthority;
          } else if (special) {
            state = S::kSpecialAuthoritySlashes;
          } else if (remaining().starts_with('/')) {
            state = S::kPathOrAuthority;
            ++pointer;
          } else {
            url.opaque_path_ = std::string();
            url.path_.clear();
            state = S::kOpaquePath;
          }
        } else if (!has_override) {
          // Not a scheme after all: start over without one.
          buffer.clear();
          state = S::kNoScheme;
          pointer = -1;
        } else {
          return false;
        }
        break;

      case S::kNoScheme:
        if (base == nullptr || (base->opaque_path_ && c != '#')) return false;
        if (base->opaque_path_ && c == '#') {
          set_scheme(base->scheme_);
          url.opaque_path_ = base->opaque_path_;
          url.path_.clear();
          url.query_ = base->query_;
          url.fragment_ = std::string();
          state = S::kFragment;
        } else if (base->scheme_ != "file") {
          state = S::kRelative;
          --pointer;
        } else {
          state = S::kFile;
          --pointer;
        }
        break;

      case S::kSpecialRelativeOrAuthority:
        if (c == '/' && remaining().starts_with('/')) {
          state = S::kSpecialAuthorityIgnoreSlashes;
          ++pointer;
        } else {
          state = S::kRelative;
          --pointer;
        }
        break;

      case S::kPathOrAuthority:
        if (c == '/') {
          state = S::kAuthority;
        } else {
          state = S::kPath;
          --pointer;
        }
        break;

      case S::kRelative:
        set_scheme(base->scheme_);
        if (c == '/' || (special && c == '\\')) {
          state = S::kRelativeSlash;
        } else {
          url.username_ = base->username_;
          url.password_ = base->password_;
          url.host_ = base->host_;
          url.port_ = base->port_;
          url.path_ = base->path_;
          url.query_ = base->query_;
          if (c == '?') {
            url.query_ = std::string();
            state = S::kQuery;
          } else if (c == '#') {
            url.fragment_ = std::string();
            state = S::kFragment;
          } else if (c != kEof) {
            url.query_.reset();
            shorten_path(url.scheme_, url.path_);
            state = S::kPath;
            --pointer;
          }
        }
        break;

      case S::kRelativeSlash:
        if (special && (c == '/' || c == '\\')) {
          state = S::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = S::kAuthority;
        } else {
          url.username_ = base->username_;
          url.password_ = base->password_;
          url.host_ = base->host_;
          url.port_ = base->port_;
          state = S::kPath;
          --pointer;
        }
        break;

      case S::kSpecialAuthoritySlashes:
        state = S::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining().starts_with('/')) {
          ++pointer;
        } else {
          --pointer;
        }
        break;

      case S::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = S::kAuthority;
          --pointer;
        }
        break;

      case S::kAuthority:
        if (c == '@') {
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char code_point : buffer) {
            if (code_point == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password_ : url.username_,
                           static_cast<unsigned char>(code_point), kUserinfoSet);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return false;  // host-missing
          pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = S::kHost;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case S::kHost:
      case S::kHostname:
        if (has_override && url.scheme_ == "file") {
          --pointer;
          state = S::kFileHost;
        } else if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return false;  // host-missing
          if (has_override && *state_override == State::kHostname) return false;
          auto host = parse_host(buffer, !special);
          if (!host) return false;
          url.host_ = std::move(*host);
          buffer.clear();
          state = S::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          --pointer;
          if (special && buffer.empty()) return false;  // host-missing
          if (has_override && buffer.empty() && (url.includes_credentials() || url.port_)) {
            return false;
          }
          auto host = parse_host(buffer, !special);
          if (!host) return false;
          url.host_ = std::move(*host);
          buffer.clear();
          state = S::kPathStart;
          if (has_override) return true;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case S::kPort:
        if (is_ascii_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\') ||
                   has_override) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char digit : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(digit - '0');
              if (port > 65535) return false;  // port-out-of-range
            }
            if (default_port(url.scheme_) == port) {
              url.port_.reset();
            } else {
              url.port_ = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
            if (has_override) return true;
          }
          if (has_override) return false;
          state = S::kPathStart;
          --pointer;
        } else {
          return false;  // port-invalid
        }
        break;

      case S::kFile:
        set_scheme("file");
        url.host_ = std::string();
        if (c == '/' || c == '\\') {
          state = S::kFileSlash;
        } else if (base != nullptr && base->scheme_ == "file") {
          url.host_ = base->host_;
          url.path_ = base->path_;
          url.query_ = base->query_;
          if (c == '?') {
            url.query_ = std::string();
            state = S::kQuery;
          } else if (c == '#') {
            url.fragment_ = std::string();
            state = S::kFragment;
          } else if (c != kEof) {
            url.query_.reset();
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path(url.scheme_, url.path_);
            } else {
              url.path_.clear();
            }
            state = S::kPath;
            --pointer;
          }
        } else {
          state = S::kPath;
          --pointer;
        }
        break;

      case S::kFileSlash:
        if (c == '/' || c == '\\') {
          state = S::kFileHost;
        } else {
          if (base != nullptr && base->scheme_ == "file") {
            url.host_ = base->host_;
            if (!starts_with_windows_drive_letter(from_pointer()) && !base->path_.empty() &&
                is_normalized_windows_drive_letter(base->path_[0])) {
              url.path_.push_back(base->path_[0]);
            }
          }
          state = S::kPath;
          --pointer;
        }
        break;

      case S::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer;
          if (!has_override && is_windows_drive_letter(buffer)) {
            // The drive letter quirk: buffer is kept and becomes the first path segment.
            state = S::kPath;
          } else if (buffer.empty()) {
            url.host_ = std::string();
            if (has_override) return true;
            state = S::kPathStart;
          } else {
            auto host = parse_host(buffer, !special);
            if (!host) return false;
            if (*host == "localhost") host->clear();
            url.host_ = std::move(*host);
            if (has_override) return true;
            buffer.clear();
            state = S::kPathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case S::kPathStart:
        ensure_list_path();
        if (special) {
          state = S::kPath;
          if (c != '/' && c != '\\') --pointer;
        } else if (!has_override && c == '?') {
          url.query_ = std::string();
          state = S::kQuery;
        } else if (!has_override && c == '#') {
          url.fragment_ = std::string();
          state = S::kFragment;
        } else if (c != kEof) {
          state = S::kPath;
          if (c != '/') --pointer;
        } else if (has_override && !url.host_) {
          url.path_.emplace_back();
        }
        break;

      case S::kPath: {
        ensure_list_path();
        const bool slash = c == '/' || (special && c == '\\');
        if (c == kEof || slash || (!has_override && (c == '?' || c == '#'))) {
          if (is_double_dot_segment(buffer)) {
            shorten_path(url.scheme_, url.path_);
            if (!slash) url.path_.emplace_back();
          } else if (is_single_dot_segment(buffer)) {
            if (!slash) url.path_.emplace_back();
          } else {
            if (url.scheme_ == "file" && url.path_.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            url.path_.push_back(std::move(buffer));
          }
          buffer.clear();
          if (c == '?') {
            url.query_ = std::string();
            state = S::kQuery;
          } else if (c == '#') {
            url.fragment_ = std::string();
            state = S::kFragment;
          }
        } else {
          append_encoded(buffer, static_cast<unsigned char>(c), kPathSet);
        }
        break;
      }

      case S::kOpaquePath:
        if (!url.opaque_path_) {
          url.opaque_path_ = std::string();
          url.path_.clear();
        }
        if (c == '?') {
          url.query_ = std::string();
          state = S::kQuery;
        } else if (c == '#') {
          url.fragment_ = std::string();
          state = S::kFragment;
        } else if (c == ' ') {
          // A space just before the query or fragment is encoded so it survives their removal.
          const int next = at(pointer + 1);
          url.opaque_path_->append(next == '?' || next == '#' ? "%20" : " ");
        } else if (c != kEof) {
          append_encoded(*url.opaque_path_, static_cast<unsigned char>(c), kC0ControlSet);
        }
        break;

      case S::kQuery:
        if (!url.query_) url.query_ = std::string();
        if ((!has_override && c == '#') || c == kEof) {
          if (c == '#') {
            url.fragment_ = std::string();
            state = S::kFragment;
          }
        } else {
          append_encoded(*url.query_, static_cast<unsigned char>(c),
                         special ? kSpecialQuerySet : kQuerySet);
        }
        break;

      case S::kFragment:
        if (!url.fragment_) url.fragment_ = std::string();
        if (c != kEof) append_encoded(*url.fragment_, static_cast<unsigned char>(c), kFragmentSet);
        break;
    }
    if (pointer >= n) break;
    ++pointer;
  }
  return true;
}

}  // namespace orvane::url
