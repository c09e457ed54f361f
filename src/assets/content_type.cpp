#include "assets/content_type.h"

#include <utility>

#include "mime/content_signature.h"
#include "mime/sniffing.h"

namespace orvane::assets {
namespace {

// The types named by their extension; anything else is served as HTML.
std::string_view type_by_extension(std::string_view working_path) {
  const auto dot = working_path.rfind('.');
  const std::string_view extension =
      dot == std::string_view::npos ? working_path : working_path.substr(dot + 1);
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"css", "text/css"},         {"less", "text/css"},
      {"sass", "text/css"},        {"styl", "text/css"},
      {"csv", "text/csv"},         {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"json", "application/json"}, {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},        {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},  {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  for (const auto& [name, type] : kTypes) {
    if (name == extension) return type;
  }
  return "text/html";
}

}  // namespace

std::string content_type(std::string_view working_path, std::string_view body) {
  if (working_path.ends_with(".svg")) return std::string(type_by_extension(working_path));
  if (auto recognised = mime::recognise_content_type(mime::as_bytes(body))) {
    return std::string(*recognised);
  }
  return std::string(type_by_extension(working_path));
}

}  // namespace orvane::assets
