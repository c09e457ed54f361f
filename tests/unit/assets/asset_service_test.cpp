// The own origin's answers, against the real asset table and against small fixture tables.

#include "assets/asset_service.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "assets/content_type.h"
#include "build_settings.h"
#include "launcher/descriptor.h"

namespace orvane::assets {
namespace {

const AssetTables kBuilt{kAssetTable, kPageHashTable};
const assets::ContentSecurityPolicy kPolicy = content_security_policy("game.orvane.test");
constexpr std::string_view kOrigin = "https://game.orvane.test";

std::uint64_t counter_nonce() {
  static std::uint64_t next = 1000;
  return next++;
}

Lookup get(std::string_view address, const AssetTables& tables = kBuilt) {
  return lookup(tables, request_path(address, "orvane://localhost"), kPolicy, counter_nonce);
}

std::string file(const char* name) {
  std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/dist/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct PathCase {
  const char* name;
  const char* address;
  const char* expected;  // "page" or "emblem"
  const char* type;
};

const PathCase kPathCases[] = {
    {"RootWithSlash", "orvane://localhost/", "page", "text/html"},
    {"RootWithoutSlash", "orvane://localhost", "page", "text/html"},
    {"IndexWithQuery", "orvane://localhost/index.html?x=1", "page", "text/html"},
    {"IndexWithFragment", "orvane://localhost/index.html#top", "page", "text/html"},
    {"IndexWithoutExtension", "orvane://localhost/index", "page", "text/html"},
    {"Emblem", "orvane://localhost/icon.svg", "emblem", "image/svg+xml"},
    {"EmblemTrailingSlash", "orvane://localhost/icon.svg/", "emblem", "image/svg+xml"},
    {"EmblemEncodedDot", "orvane://localhost/icon%2Esvg", "emblem", "image/svg+xml"},
    {"AbsentPathFallsBack", "orvane://localhost/lobby", "page", "text/html"},
    {"NestedPathFallsBack", "orvane://localhost/a/b", "page", "text/html"},
    {"MissingSvgTypedAsSvg", "orvane://localhost/missing.svg", "page", "image/svg+xml"},
    {"NestedEmblemFallsBack", "orvane://localhost/a/icon.svg", "page", "image/svg+xml"},
    {"OtherOriginText", "https://game.orvane.test/icon.svg", "page", "text/html"},
    {"HostCaseMatters", "orvane://LOCALHOST/icon.svg", "page", "text/html"},
    {"InvalidUtf8Path", "orvane://localhost/%FF%FE", "page", "text/html"},
};

class AssetPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(AssetPaths, Resolve) {
  const PathCase& c = GetParam();
  const Lookup found = get(c.address);
  ASSERT_TRUE(found.asset.has_value());
  EXPECT_EQ(found.asset->content_type, c.type);
  if (std::string_view(c.expected) == "emblem") {
    EXPECT_EQ(found.asset->body, file("icon.svg"));
    EXPECT_FALSE(found.asset->policy.has_value());
  } else {
    EXPECT_NE(found.asset->body.find("<style nonce=\""), std::string::npos);
    EXPECT_TRUE(found.asset->policy.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AssetPaths, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                           return std::string(info.param.name);
                         });

// The sources of directive `name` in a policy header; {"<absent>"} when it has none.
std::vector<std::string> directive(const std::string& policy, const std::string& name) {
  std::stringstream directives(policy);
  for (std::string piece; std::getline(directives, piece, ';');) {
    std::stringstream words(piece);
    std::string first;
    words >> first;
    if (first != name) continue;
    std::vector<std::string> sources;
    for (std::string word; words >> word;) sources.push_back(word);
    return sources;
  }
  return {"<absent>"};
}

TEST(LaunchPagePolicy, NoncesHashAndDirectives) {
  const Lookup first = get("orvane://localhost/");
  const Lookup second = get("orvane://localhost/");
  ASSERT_TRUE(first.asset && second.asset);
  const std::string& policy = *first.asset->policy;

  const std::string attribute = "<style nonce=\"";
  const auto at = first.asset->body.find(attribute);
  ASSERT_NE(at, std::string::npos);
  const auto start = at + attribute.size();
  const std::string nonce =
      first.asset->body.substr(start, first.asset->body.find('"', start) - start);
  ASSERT_FALSE(nonce.empty());
  EXPECT_EQ(nonce.find_first_not_of("0123456789"), std::string::npos) << nonce;
  EXPECT_EQ(directive(policy, "style-src"),
            (std::vector<std::string>{"'self'", "'unsafe-inline'", "'nonce-" + nonce + "'"}));
  EXPECT_NE(first.asset->body, second.asset->body) << "each response draws its own nonce";
  EXPECT_EQ(first.asset->body.find("__ORVANE_"), std::string::npos);

  ASSERT_EQ(kPageHashTable.size(), 1u);
  ASSERT_EQ(kPageHashTable[0].key, "/index.html");
  ASSERT_EQ(kPageHashTable[0].sources.size(), 1u);
  const std::string hash(kPageHashTable[0].sources[0].source);
  EXPECT_EQ(hash.size(), 53u);
  EXPECT_EQ(directive(policy, "script-src"),
            (std::vector<std::string>{"'self'", "'unsafe-inline'", hash}));
  EXPECT_EQ(directive(policy, "default-src"), (std::vector<std::string>{"'self'"}));
  EXPECT_EQ(directive(policy, "connect-src"),
            (std::vector<std::string>{"https://game.orvane.test"}));
  EXPECT_EQ(directive(policy, "img-src"), (std::vector<std::string>{"'self'", "data:"}));
}

TEST(LaunchPage, NamesTheGameAddressOfThisBuild) {
  const Lookup found = get("orvane://localhost/");
  ASSERT_TRUE(found.asset.has_value());
  EXPECT_NE(found.asset->body.find("\"https://" + std::string(kGameHost) +
                                   "/launcher.php?client=native\""),
            std::string::npos);
}

TEST(LaunchPage, ShowsTheVersionOfThisBuild) {
  const Lookup found = get("orvane://localhost/");
  ASSERT_TRUE(found.asset.has_value());
  EXPECT_NE(
      found.asset->body.find("<span class=\"version\">CLIENT " + std::string(kVersion) + "</span>"),
      std::string::npos);
}

TEST(LaunchPagePolicy, WithoutAPolicyTheStoredPageIsServedAsIs) {
  const Lookup found =
      lookup(kBuilt, "/", assets::ContentSecurityPolicy{}, [] { return std::uint64_t{1}; });
  ASSERT_TRUE(found.asset.has_value());
  EXPECT_FALSE(found.asset->policy.has_value());
  EXPECT_NE(found.asset->body.find("__ORVANE_STYLE_NONCE__"), std::string::npos);
}

TEST(PolicyForPage, EveryPlaceholderGetsItsOwnNonceInOrder) {
  std::string text =
      "<script nonce=\"__ORVANE_SCRIPT_NONCE__\"></script>"
      "<script nonce=\"__ORVANE_SCRIPT_NONCE__\"></script>";
  std::uint64_t next = 7;
  const HashSource hashes[] = {{HashSource::Kind::kStyle, "'sha256-style'"},
                               {HashSource::Kind::kScript, "'sha256-script'"}};
  const assets::ContentSecurityPolicy base = {
      {"default-src", {"'self'"}}, {"img-src", {"x"}}, {"script-src", {"'self'"}}};
  const std::string policy = *policy_for_page(base, text, hashes, [&] { return next++; });
  EXPECT_EQ(text, "<script nonce=\"7\"></script><script nonce=\"8\"></script>");
  EXPECT_EQ(policy,
            "default-src 'self'; img-src x; script-src 'self' 'nonce-7' 'nonce-8' "
            "'sha256-script'; style-src 'self' 'sha256-style'");
}

// A page whose nonce cannot be made is not served, nor served without its nonce: the response
// is a failure that says why.
TEST(LaunchPagePolicy, AFailingRandomSourceGivesAFailureAnswer) {
  const NonceSource failing = []() -> Result<std::uint64_t, std::string> {
    return unexpected(std::string("the kernel's random source failed: Function not implemented"));
  };
  const Lookup found = lookup(kBuilt, "/", kPolicy, failing);
  EXPECT_FALSE(found.asset.has_value());
  ASSERT_TRUE(found.failure.has_value());
  const shell::SchemeResponse response = respond(found, kOrigin);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/plain");
  EXPECT_EQ(response.body,
            "could not make a nonce for /index.html: the kernel's random source "
            "failed: Function not implemented");
}

std::vector<std::uint8_t> brotli(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

TEST(Fixtures, CorruptContentCountsAsAbsentAndNotFoundNamesThePath) {
  const auto good = brotli("<p>fallback</p>");
  const std::uint8_t corrupt[] = {0x1B, 0xFF, 0x00, 0x12};
  const StoredAsset only_corrupt[] = {{"/index.html", corrupt}};
  const Lookup missing = get("orvane://localhost/Lobby%20x", AssetTables{only_corrupt, {}});
  EXPECT_FALSE(missing.asset.has_value());
  EXPECT_EQ(missing.working_path, "Lobby x");
  const auto response = respond(missing, kOrigin);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/plain");
  EXPECT_EQ(response.body, "asset not found: Lobby x");
  EXPECT_EQ(response.headers,
            (shell::Headers{{"Access-Control-Allow-Origin", "https://game.orvane.test"}}));

  const StoredAsset with_fallback[] = {{"/page.html", corrupt}, {"/page/index.html", good}};
  const Lookup found = get("orvane://localhost/page", AssetTables{with_fallback, {}});
  ASSERT_TRUE(found.asset.has_value());
  EXPECT_EQ(found.asset->body, "<p>fallback</p>");
}

TEST(Responses, HeadersOfAPageAndOfTheEmblem) {
  const auto page = respond(get("orvane://localhost/"), kOrigin);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html");
  ASSERT_EQ(page.headers.size(), 2u);
  EXPECT_EQ(page.headers[0], (std::pair<std::string, std::string>{"Access-Control-Allow-Origin",
                                                                  "https://game.orvane.test"}));
  EXPECT_EQ(page.headers[1].first, "Content-Security-Policy");

  const auto emblem = respond(get("orvane://localhost/icon.svg"), kOrigin);
  EXPECT_EQ(emblem.content_type, "image/svg+xml");
  ASSERT_EQ(emblem.headers.size(), 1u);
}

struct TypeCase {
  const char* name;
  const char* path;
  std::string_view body;
  const char* type;
};

const TypeCase kTypeCases[] = {
    {"HtmlSignature", "x.json", "  \n<!DOCTYPE HTML>", "text/html"},
    {"HtmlSignatureNeedsTerminator", "x.txt", "<htmlx", "text/plain"},
    {"CommentSignature", "x", "<!-- c -->", "text/html"},
    {"XmlDeclaration", "x.txt", "<?xml version=\"1.0\"?>", "text/xml"},
    {"XmlAfterBom", "x.txt", "\xEF\xBB\xBF  <?xml version=\"1.0\"?>", "text/xml"},
    {"Shebang", "x.txt", "#!/bin/sh\n", "text/x-shellscript"},
    {"Png", "x.txt", std::string_view("\x89PNG\r\n\x1A\n\0\0", 10), "image/png"},
    {"Gzip", "x.txt", std::string_view("\x1F\x8B\x08\0", 4), "application/x-gzip"},
    {"Pdf", "x.txt", "%PDF-1.7", "application/pdf"},
    {"SvgPathWins", "x.svg", "<html>", "image/svg+xml"},
    {"SvgIsCaseSensitive", "x.SVG", "plain", "text/html"},
    {"Css", "a.css", "body{}", "text/css"},
    {"Less", "a.less", "x", "text/css"},
    {"Csv", "a.csv", "a,b", "text/csv"},
    {"Ico", "a.ico", "x", "image/vnd.microsoft.icon"},
    {"Js", "a.js", "x", "text/javascript"},
    {"Mjs", "a.mjs", "x", "text/javascript"},
    {"Json", "a.json", "{}", "application/json"},
    {"JsonLd", "a.jsonld", "{}", "application/ld+json"},
    {"Mp4Extension", "a.mp4", "x", "video/mp4"},
    {"Bin", "a.bin", "x", "application/octet-stream"},
    {"Rtf", "a.rtf", "x", "application/rtf"},
    {"Txt", "a.txt", "x", "text/plain"},
    {"UnknownExtension", "a.php", "x", "text/html"},
    {"NoDotWholePath", "css", "x", "text/css"},
    {"ExtensionIsCaseSensitive", "a.CSS", "x", "text/html"},
};

class ContentType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, Decides) {
  const TypeCase& c = GetParam();
  EXPECT_EQ(content_type(c.path, c.body), c.type);
}

INSTANTIATE_TEST_SUITE_P(Table, ContentType, ::testing::ValuesIn(kTypeCases),
                         [](const ::testing::TestParamInfo<TypeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(WindowOrigin, FromStartAddresses) {
  EXPECT_EQ(window_origin(*url::parse("https://game.orvane.test/launcher.php?client=native")),
            "https://game.orvane.test");
  EXPECT_EQ(window_origin(*url::parse("https://game.orvane.test:8443/")),
            "https://game.orvane.test:8443");
  EXPECT_EQ(window_origin(*url::parse("data:text/html,x")), "null");
  EXPECT_EQ(window_origin(*url::parse("about:blank")), "null");
}

TEST(RequestPath, CutsQueryAndFragmentAndNeedsTheOwnOrigin) {
  EXPECT_EQ(request_path("orvane://localhost/a?b#c", "orvane://localhost"), "/a");
  EXPECT_EQ(request_path("orvane://localhost#x/y", "orvane://localhost"), "");
  EXPECT_EQ(request_path("orvane://localhost:80/a", "orvane://localhost"), ":80/a");
  EXPECT_EQ(request_path("https://localhost/a", "orvane://localhost"), "");
}

}  // namespace
}  // namespace orvane::assets
