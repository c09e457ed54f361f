/*
 * Packs name and value pairs into one a{sv} variant, repairing malformed text on the way, and
 * returns an owned reference.
 */
#include "shell/script_arguments.h"

namespace orvane::shell {
namespace {

// A NUL byte counts as invalid too and becomes U+FFFD, so the c_str() calls below cut nothing off.
std::string well_formed(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  const GCharPtr fixed(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return fixed.get();
}

}  // namespace

GRef<GVariant> script_arguments(const std::vector<std::pair<std::string, std::string>>& arguments) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  for (const auto& [name, value] : arguments) {
    g_variant_builder_add(&builder, "{sv}", well_formed(name).c_str(),
                          g_variant_new_string(well_formed(value).c_str()));
  }
  // The builder's result is floating: the handle takes it for its own.
  return GRef<GVariant>::sink(g_variant_builder_end(&builder));
}

}  // namespace orvane::shell
