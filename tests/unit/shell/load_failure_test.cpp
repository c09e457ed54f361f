// Which engine errors count as a network failure; the rows in the middle are what the engine was
// seen to report on each route.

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

// GLib's codes, written as numbers: this test needs no GIO.
const Case kCases[] = {
    {"ConnectionRefused", "g-io-error-quark", 39, LoadFailureCause::kNetwork},
    {"UnknownHost", "g-resolver-error-quark", 1, LoadFailureCause::kNetwork},
    {"HostNotFoundByResolver", "g-resolver-error-quark", 0, LoadFailureCause::kNetwork},
    {"NetworkUnreachable", "g-io-error-quark", 38, LoadFailureCause::kNetwork},
    {"HostUnreachable", "g-io-error-quark", 37, LoadFailureCause::kNetwork},
    {"ClosedWithoutAnswer", "g-io-error-quark", 34, LoadFailureCause::kNetwork},
    {"ConnectionReset", "g-io-error-quark", 44, LoadFailureCause::kNetwork},
    {"TimedOut", "g-io-error-quark", 24, LoadFailureCause::kNetwork},
    {"UntrustedCertificate", "g-tls-error-quark", 2, LoadFailureCause::kCertificate},
    {"TlsHandshakeFailed", "g-tls-error-quark", 1, LoadFailureCause::kCertificate},
    {"Cancelled", "g-io-error-quark", 19, LoadFailureCause::kOther},
    {"IoFailed", "g-io-error-quark", 0, LoadFailureCause::kOther},
    {"EngineNetworkCancelled", "WebKitNetworkError", 302, LoadFailureCause::kOther},
    {"EnginePolicy", "WebKitPolicyError", 102, LoadFailureCause::kOther},
    {"EmptyDomain", "", 39, LoadFailureCause::kOther},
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
