#pragma once

// The client's application descriptor: every build-time value the shell is given.

#include <string>
#include <string_view>

#include "base/result.h"
#include "build_settings.h"
#include "page_bridge/access_policy.h"
#include "shell/descriptor.h"

namespace orvane {

inline constexpr std::string_view kIdentifier = "fr.orvane.rorivedavu";
inline constexpr std::string_view kProductName = "Orvane Curulix — Rizedadodo Française";

// The five directives of the own origin's content security policy.
shell::ContentSecurityPolicy content_security_policy(std::string_view game_host);

struct DescriptorError {
  std::string what;
};

// Everything the client is built with: what the shell is given, and the access policy, which
// goes to the page bridge.
struct ClientDescriptor {
  shell::Descriptor app;
  bridge::AccessPolicy access_policy;
};

// Fails only when a build constant does not parse.
Result<ClientDescriptor, DescriptorError> build_descriptor(std::string_view game_host);

}  // namespace orvane
