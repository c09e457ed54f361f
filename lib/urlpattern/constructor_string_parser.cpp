#include "urlpattern/constructor_string_parser.h"

#include <string>
#include <vector>

#include "urlpattern/canonicalization.h"
#include "urlpattern/component.h"
#include "urlpattern/tokenizer.h"
#include "urlpattern/unicode.h"

namespace orvane::urlpattern {

namespace {

enum class State {
  kInit,
  kProtocol,
  kAuthority,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kDone,
};

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
      : input_(std::move(input)), tokens_(std::move(tokens)) {}

  Result<UrlPatternInit> run();

 private:
  // The result member a state fills in; nullptr for the states that fill in none.
  std::optional<std::string>* result_member(State state) {
    switch (state) {
      case State::kProtocol:
        return &result_.protocol;
      case State::kUsername:
        return &result_.username;
      case State::kPassword:
        return &result_.password;
      case State::kHostname:
        return &result_.hostname;
      case State::kPort:
        return &result_.port;
      case State::kPathname:
        return &result_.pathname;
      case State::kSearch:
        return &result_.search;
      case State::kHash:
        return &result_.hash;
      case State::kInit:
      case State::kAuthority:
      case State::kDone:
        break;
    }
    return nullptr;
  }

  void change_state(State new_state, std::size_t skip);
  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // The tokenizer always ends the list with an "end" token, which stands in for any index past it.
  const Token& get_a_safe_token(std::size_t index) const {
    if (index < tokens_.size()) return tokens_[index];
    return tokens_.back();
  }
  bool is_a_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = get_a_safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::kChar || token.type == TokenType::kEscapedChar ||
           token.type == TokenType::kInvalidChar;
  }
  bool is_a_protocol_suffix() const { return is_a_non_special_pattern_char(token_index_, ":"); }
  bool next_is_authority_slashes() const {
    return is_a_non_special_pattern_char(token_index_ + 1, "/") &&
           is_a_non_special_pattern_char(token_index_ + 2, "/");
  }
  bool is_an_identity_terminator() const {
    return is_a_non_special_pattern_char(token_index_, "@");
  }
  bool is_a_password_prefix() const { return is_a_non_special_pattern_char(token_index_, ":"); }
  bool is_a_port_prefix() const { return is_a_non_special_pattern_char(token_index_, ":"); }
  bool is_a_pathname_start() const { return is_a_non_special_pattern_char(token_index_, "/"); }
  bool is_a_search_prefix() const {
    if (is_a_non_special_pattern_char(token_index_, "?")) return true;
    if (get_a_safe_token(token_index_).value != "?") return false;
    // A "?" right after a group is that group's modifier, not the start of the search.
    if (token_index_ == 0) return true;
    const TokenType previous = get_a_safe_token(token_index_ - 1).type;
    return previous != TokenType::kName && previous != TokenType::kRegexp &&
           previous != TokenType::kClose && previous != TokenType::kAsterisk;
  }
  bool is_a_hash_prefix() const { return is_a_non_special_pattern_char(token_index_, "#"); }
  bool is_a_group_open() const { return get_a_safe_token(token_index_).type == TokenType::kOpen; }
  bool is_a_group_close() const { return get_a_safe_token(token_index_).type == TokenType::kClose; }
  bool is_an_ipv6_open() const { return is_a_non_special_pattern_char(token_index_, "["); }
  bool is_an_ipv6_close() const { return is_a_non_special_pattern_char(token_index_, "]"); }

  std::string make_a_component_string() const {
    const Token& token = get_a_safe_token(token_index_);
    const std::size_t start = get_a_safe_token(component_start_).index;
    const std::size_t end = token.index;
    if (start >= end || start >= input_.size()) return {};
    return code_points_to_utf8(std::u32string_view(input_).substr(start, end - start));
  }

  Result<void> compute_protocol_matches_a_special_scheme_flag();

  std::u32string input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  // Signed: a stray "]" takes it below zero, and then no ":" starts the port.
  long hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_a_special_scheme_ = false;
  State state_ = State::kInit;
};

void ConstructorStringParser::change_state(State new_state, std::size_t skip) {
  if (std::optional<std::string>* member = result_member(state_)) {
    *member = make_a_component_string();
  }
  if (state_ != State::kInit && new_state != State::kDone) {
    const bool before_hostname = state_ == State::kProtocol || state_ == State::kAuthority ||
                                 state_ == State::kUsername || state_ == State::kPassword;
    const bool before_pathname =
        before_hostname || state_ == State::kHostname || state_ == State::kPort;
    // Components skipped over between two that are present get their empty defaults.
    if (before_hostname &&
        (new_state == State::kPort || new_state == State::kPathname ||
         new_state == State::kSearch || new_state == State::kHash) &&
        !result_.hostname) {
      result_.hostname = "";
    }
    if (before_pathname && (new_state == State::kSearch || new_state == State::kHash) &&
        !result_.pathname) {
      result_.pathname = protocol_matches_a_special_scheme_ ? "/" : "";
    }
    if ((before_pathname || state_ == State::kPathname) && new_state == State::kHash &&
        !result_.search) {
      result_.search = "";
    }
  }
  state_ = new_state;
  token_index_ += skip;
  component_start_ = token_index_;
  token_increment_ = 0;
}

Result<void> ConstructorStringParser::compute_protocol_matches_a_special_scheme_flag() {
  const std::string protocol_string = make_a_component_string();
  auto protocol_component =
      compile_a_component(protocol_string, canonicalize_a_protocol, default_options());
  if (!protocol_component) return unexpected(protocol_component.error());
  if (protocol_component_matches_a_special_scheme(*protocol_component)) {
    protocol_matches_a_special_scheme_ = true;
  }
  return {};
}

Result<UrlPatternInit> ConstructorStringParser::run() {
  while (token_index_ < tokens_.size()) {
    token_increment_ = 1;
    if (tokens_[token_index_].type == TokenType::kEnd) {
      if (state_ == State::kInit) {
        // No protocol terminator: a relative constructor string. Find where it begins.
        rewind();
        if (is_a_hash_prefix()) {
          change_state(State::kHash, 1);
        } else if (is_a_search_prefix()) {
          change_state(State::kSearch, 1);
        } else {
          change_state(State::kPathname, 0);
        }
        token_index_ += token_increment_;
        continue;
      }
      if (state_ == State::kAuthority) {
        // No "@" found, so no username or password.
        rewind_and_set_state(State::kHostname);
        token_index_ += token_increment_;
        continue;
      }
      change_state(State::kDone, 0);
      break;
    }
    // Component boundaries never fall inside a "{ ... }" group.
    if (is_a_group_open()) {
      ++group_depth_;
      token_index_ += token_increment_;
      continue;
    }
    if (group_depth_ > 0) {
      if (is_a_group_close()) {
        --group_depth_;
      } else {
        token_index_ += token_increment_;
        continue;
      }
    }
    switch (state_) {
      case State::kInit:
        if (is_a_protocol_suffix()) rewind_and_set_state(State::kProtocol);
        break;
      case State::kProtocol:
        if (is_a_protocol_suffix()) {
          if (auto r = compute_protocol_matches_a_special_scheme_flag(); !r) {
            return unexpected(r.error());
          }
          State next_state = State::kPathname;
          std::size_t skip = 1;
          if (next_is_authority_slashes()) {
            next_state = State::kAuthority;
            skip = 3;
          } else if (protocol_matches_a_special_scheme_) {
            next_state = State::kAuthority;
          }
          change_state(next_state, skip);
        }
        break;
      case State::kAuthority:
        if (is_an_identity_terminator()) {
          rewind_and_set_state(State::kUsername);
        } else if (is_a_pathname_start() || is_a_search_prefix() || is_a_hash_prefix()) {
          rewind_and_set_state(State::kHostname);
        }
        break;
      case State::kUsername:
        if (is_a_password_prefix()) {
          change_state(State::kPassword, 1);
        } else if (is_an_identity_terminator()) {
          change_state(State::kHostname, 1);
        }
        break;
      case State::kPassword:
        if (is_an_identity_terminator()) change_state(State::kHostname, 1);
        break;
      case State::kHostname:
        if (is_an_ipv6_open()) {
          ++hostname_ipv6_bracket_depth_;
        } else if (is_an_ipv6_close()) {
          --hostname_ipv6_bracket_depth_;
        } else if (is_a_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
          change_state(State::kPort, 1);
        } else if (is_a_pathname_start()) {
          change_state(State::kPathname, 0);
        } else if (is_a_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_a_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPort:
        if (is_a_pathname_start()) {
          change_state(State::kPathname, 0);
        } else if (is_a_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_a_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPathname:
        if (is_a_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_a_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kSearch:
        if (is_a_hash_prefix()) change_state(State::kHash, 1);
        break;
      case State::kHash:
      case State::kDone:
        break;
    }
    token_index_ += token_increment_;
  }
  // A hostname without a port means the default port, not any port.
  if (result_.hostname && !result_.port) result_.port = "";
  return std::move(result_);
}

}  // namespace

Result<UrlPatternInit> parse_a_constructor_string(std::string_view input) {
  std::u32string code_points = utf8_to_code_points(input);
  auto tokens = tokenize(code_points, TokenizePolicy::kLenient);
  if (!tokens) return unexpected(tokens.error());
  return ConstructorStringParser(std::move(code_points), std::move(*tokens)).run();
}

}  // namespace orvane::urlpattern
