// The descriptor's values read back exactly, and the game host reaches every place it belongs.

#include "launcher/descriptor.h"

#include <gtest/gtest.h>

#include "assets/policy_header.h"
#include "game_window/game_address.h"
#include "game_window/navigation_policy.h"
#include "page_bridge/access_policy.h"
#include "page_bridge/request_decoding.h"

namespace orvane {
namespace {

ClientDescriptor built_client(std::string_view host) {
  auto descriptor = build_descriptor(host);
  EXPECT_TRUE(descriptor.has_value());
  return std::move(*descriptor);
}

ClientDescriptor built() { return built_client("rizedadodo.orvane.fr"); }

TEST(Descriptor, IdentityReadsBackByteForByte) {
  const auto descriptor = built();
  EXPECT_EQ(descriptor.config.identifier, "fr.orvane.rorivedavu");
  // U+2014 EM DASH and the accented letter, in UTF-8.
  EXPECT_EQ(descriptor.config.product_name,
            "Orvane Curulix \xE2\x80\x94 Rizedadodo Fran\xC3\xA7"
            "aise");
  EXPECT_EQ(descriptor.package_info.name, descriptor.config.product_name);
  EXPECT_EQ(descriptor.package_info.authors, "Orvane Curulix");
  EXPECT_EQ(descriptor.package_info.description,
            "Client natif d'Orvane Curulix : Rizedadodo Fran\xC3\xA7"
            "aise");
  EXPECT_EQ(descriptor.package_info.package_name, "orvane-republique");
}

TEST(Descriptor, VersionIsTextAndSemanticVersion) {
  const auto descriptor = built();
  // The version is the CMake project's, written into build_settings.h by the configure step.
  EXPECT_EQ(descriptor.config.version, kVersion);
  const semver::Version& version = descriptor.package_info.version;
  EXPECT_EQ(version.major + "." + version.minor + "." + version.patch, kVersion);
  EXPECT_TRUE(version.prerelease.empty());
  EXPECT_TRUE(version.build.empty());
  EXPECT_EQ(semver::to_string(version), kVersion);
}

TEST(Descriptor, ContentSecurityPolicyIsFiveDirectivesInOrder) {
  EXPECT_EQ(assets::serialise(built().config.security.content_security_policy),
            "default-src 'self'; connect-src https://rizedadodo.orvane.fr; img-src 'self' data:; "
            "style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline'");
}

// The game host reaches four places: the content security policy, the game address, the
// bridge's access policy and the navigation policy. Each must follow the host the descriptor was
// built for, and none may keep the real host.
TEST(Descriptor, GameHostReachesEveryPlaceTogether) {
  const auto client = built_client("game.orvane.test");
  const std::string csp = assets::serialise(client.config.security.content_security_policy);
  EXPECT_NE(csp.find("connect-src https://game.orvane.test;"), std::string::npos);
  EXPECT_EQ(csp.find("rizedadodo"), std::string::npos);

  auto address = game_address("game.orvane.test");
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(address->href(), "https://game.orvane.test/launcher.php?client=native");
  EXPECT_EQ(address->hostname(), "game.orvane.test");

  const auto real = url::parse("https://rizedadodo.orvane.fr/launcher.php");
  ASSERT_TRUE(real.has_value());
  const auto exit_from = [&](const url::Url& page) {
    const bridge::Command exit = bridge::parse_command("plugin:process|exit");
    return bridge::judge(client.access_policy, bridge::JudgeInput{exit, page, "main", "main"});
  };
  EXPECT_TRUE(std::holds_alternative<bridge::Admitted>(exit_from(*address)));
  EXPECT_TRUE(std::holds_alternative<bridge::Refused>(exit_from(*real)));

  EXPECT_EQ(decide_navigation(*address, "game.orvane.test"), NavigationDecision::kAllow);
  EXPECT_NE(decide_navigation(*real, "game.orvane.test"), NavigationDecision::kAllow);
}

// The shell gets the identity, the icon, and one instance per player: a second launch must hand
// over to the running one, never open the same web data.
TEST(Descriptor, TheShellIsGivenTheIdentityTheIconAndOneInstance) {
  const ClientDescriptor client = built();
  const shell::Descriptor shell = shell_descriptor(client);
  EXPECT_EQ(shell.identifier, client.config.identifier);
  EXPECT_EQ(shell.product_name, client.config.product_name);
  EXPECT_TRUE(shell.identifier_as_toolkit_id);
  ASSERT_TRUE(shell.default_window_icon.has_value());
  EXPECT_EQ(shell.default_window_icon->pixels, client.default_window_icon->pixels);
}

TEST(Descriptor, WindowIconIs32By32StraightRgba) {
  const auto descriptor = built();
  ASSERT_TRUE(descriptor.default_window_icon.has_value());
  const shell::RgbaImage& icon = *descriptor.default_window_icon;
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  ASSERT_EQ(icon.pixels.size(), 32u * 32u * 4u);
  auto pixel = [&](int x, int y) { return &icon.pixels[(y * 32 + x) * 4]; };
  // The rounded square leaves six pixels of each corner fully transparent, and the pixels
  // just beyond them are where the rounding begins: partly covered. Offsets from the corner.
  const std::pair<int, int> kClear[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}};
  const std::pair<int, int> kRounding[] = {{3, 0}, {2, 1}, {1, 2}, {0, 3}};
  for (auto [cx, cy] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
    const int sx = cx == 0 ? 1 : -1;
    const int sy = cy == 0 ? 1 : -1;
    for (auto [dx, dy] : kClear) {
      EXPECT_EQ(pixel(cx + sx * dx, cy + sy * dy)[3], 0)
          << "corner " << cx << "," << cy << ", offset " << dx << "," << dy;
    }
    for (auto [dx, dy] : kRounding) {
      EXPECT_GT(pixel(cx + sx * dx, cy + sy * dy)[3], 0)
          << "corner " << cx << "," << cy << ", offset " << dx << "," << dy;
    }
  }
  // Along the middle of each edge, the icon is opaque.
  for (auto [x, y] : {std::pair{16, 0}, {0, 16}, {31, 16}, {16, 31}}) {
    EXPECT_EQ(pixel(x, y)[3], 255) << "edge pixel " << x << "," << y;
  }
  // The navy background along the left edge, opaque.
  const std::uint8_t* edge = pixel(1, 16);
  EXPECT_EQ(edge[3], 255);
  EXPECT_NEAR(edge[0], 0x04, 2);
  EXPECT_NEAR(edge[1], 0x29, 2);
  EXPECT_NEAR(edge[2], 0x4D, 2);
  // The bubble is white just inside its top edge.
  const std::uint8_t* bubble = pixel(16, 7);
  EXPECT_GE(bubble[0], 235);
  EXPECT_GE(bubble[1], 235);
  EXPECT_GE(bubble[2], 235);
}

TEST(NativeFlagScript, IsTheFixedTextWithSpaceIndentation) {
  EXPECT_EQ(kNativeFlagScript,
            "\n"
            "    window.__ORVANE_NATIVE__ = true;\n"
            "    if (document.documentElement) {\n"
            "        document.documentElement.dataset.orvaneClient = 'native';\n"
            "    }\n");
  EXPECT_EQ(kNativeFlagScript.find('\t'), std::string_view::npos);
  EXPECT_EQ(kNativeFlagScript.find('\r'), std::string_view::npos);
}

}  // namespace
}  // namespace orvane
