// Which failed loads are tried again: all but an untrusted certificate and a load another took
// the place of. The rows in the middle are what the engine was seen to report on each route.

#include "shell/load_failure.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::shell {
namespace {

struct Case {
  const char* name;
  const char* domain;
  int code;
  LoadFailureCause expect;
};

// GLib's and the engine's codes, written as numbers: this test needs neither.
const Case kCases[] = {
    // What is not tried again.
    {"UntrustedCertificate", "g-tls-error-quark", 2, LoadFailureCause::kCertificate},
    {"ReplacedByAnotherLoad", "WebKitNetworkError", 302, LoadFailureCause::kReplaced},
    {"BecameADownload", "WebKitPolicyError", 102, LoadFailureCause::kReplaced},
    // What the engine was seen to report on the routes that are.
    {"NameLookupTimedOut", "g-io-error-quark", 19, LoadFailureCause::kFailed},
    {"ConnectionRefused", "g-io-error-quark", 39, LoadFailureCause::kFailed},
    {"AnswerCutShort", "g-io-error-quark", 34, LoadFailureCause::kFailed},
    {"ResetDuringHandshake", "g-tls-error-quark", 3, LoadFailureCause::kFailed},
    {"UnknownHost", "g-resolver-error-quark", 1, LoadFailureCause::kFailed},
    // The default: anything else is tried again.
    {"HostNotFoundByResolver", "g-resolver-error-quark", 0, LoadFailureCause::kFailed},
    {"NetworkUnreachable", "g-io-error-quark", 38, LoadFailureCause::kFailed},
    {"ConnectionReset", "g-io-error-quark", 44, LoadFailureCause::kFailed},
    {"TimedOut", "g-io-error-quark", 24, LoadFailureCause::kFailed},
    {"IoFailed", "g-io-error-quark", 0, LoadFailureCause::kFailed},
    {"TlsMisc", "g-tls-error-quark", 1, LoadFailureCause::kFailed},
    {"TlsEndedEarly", "g-tls-error-quark", 6, LoadFailureCause::kFailed},
    {"EngineTransport", "WebKitNetworkError", 300, LoadFailureCause::kFailed},
    {"EngineFailed", "WebKitNetworkError", 399, LoadFailureCause::kFailed},
    {"EngineCannotShowType", "WebKitPolicyError", 100, LoadFailureCause::kFailed},
    {"CancelledCodeInAnotherDomain", "g-io-error-quark", 302, LoadFailureCause::kFailed},
    {"PolicyCodeInAnotherDomain", "WebKitNetworkError", 102, LoadFailureCause::kFailed},
    {"CertificateCodeInAnotherDomain", "g-io-error-quark", 2, LoadFailureCause::kFailed},
    {"UnknownDomain", "SomeoneElsesError", 302, LoadFailureCause::kFailed},
    {"EmptyDomain", "", 39, LoadFailureCause::kFailed},
};

class LoadFailure : public ::testing::TestWithParam<Case> {};

TEST_P(LoadFailure, Classifies) {
  const Case& c = GetParam();
  EXPECT_EQ(load_failure_cause(c.domain, c.code), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Table, LoadFailure, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane::shell
