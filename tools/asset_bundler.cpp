// Turns the front-end directory into the client's asset table.
//
//   asset_bundler DIST_DIR OUT.cpp GAME_HOST VERSION
//
// Every file becomes a Brotli-compressed entry keyed by "/" + its path under DIST_DIR. In HTML
// files each <style> element gets the style-nonce placeholder as its nonce, and the SHA-256 of
// each inline <script> element's text is recorded as a 'sha256-…' source in the page hash
// table, so the served policy admits exactly the scripts that were built. HTML files hold
// placeholders for the build's game host and the client's version, written in before hashing:
// the build settings are the one source of both.

#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kStyleNoncePlaceholder = "__ORVANE_STYLE_NONCE__";
constexpr std::string_view kGameHostPlaceholder = "__ORVANE_GAME_HOST__";
constexpr std::string_view kVersionPlaceholder = "__ORVANE_VERSION__";

int fail(const std::string& message) {
  std::fprintf(stderr, "asset_bundler: %s\n", message.c_str());
  return 1;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

struct Element {
  std::size_t tag_start;  // '<'
  std::size_t tag_end;    // just past the opening tag's '>'
  std::size_t text_end;   // where "</name" starts
  std::string opening;    // the opening tag, lower-cased
};

// The elements called `name` in `html`, with the text between their tags.
std::vector<Element> elements(const std::string& html, const std::string& name) {
  std::vector<Element> found;
  const std::string folded = lower(html);
  const std::string open = "<" + name;
  const std::string close = "</" + name;
  for (std::size_t at = folded.find(open); at != std::string::npos; at = folded.find(open, at + 1)) {
    const char after = at + open.size() < folded.size() ? folded[at + open.size()] : '\0';
    if (after != '>' && !std::isspace(static_cast<unsigned char>(after))) continue;
    const std::size_t tag_end = folded.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::size_t text_end = folded.find(close, tag_end + 1);
    if (text_end == std::string::npos) break;
    found.push_back(Element{at, tag_end + 1, text_end, folded.substr(at, tag_end + 1 - at)});
    at = text_end;
  }
  return found;
}

std::string sha256_source(const std::string& text) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(text.data()),
                    static_cast<gssize>(text.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, length);
  std::string source = "'sha256-" + std::string(base64) + "'";
  g_free(base64);
  return source;
}

// Adds the nonce placeholder to every <style> element that has no nonce yet.
std::string with_style_nonces(std::string html) {
  auto styles = elements(html, "style");
  for (auto it = styles.rbegin(); it != styles.rend(); ++it) {
    if (it->opening.find("nonce") != std::string::npos) continue;
    html.insert(it->tag_start + 6, std::string(" nonce=\"") + kStyleNoncePlaceholder + "\"");
  }
  return html;
}

std::vector<std::string> inline_script_hashes(const std::string& html) {
  std::vector<std::string> hashes;
  for (const auto& script : elements(html, "script")) {
    if (script.opening.find(" src") != std::string::npos) continue;
    hashes.push_back(sha256_source(html.substr(script.tag_end, script.text_end - script.tag_end)));
  }
  return hashes;
}

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

std::string compress(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 64, '\0');
  size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(size);
  return out;
}

std::string bytes_literal(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += (i % 20 == 0 ? "\n    " : " ");
    out += std::to_string(static_cast<unsigned char>(bytes[i])) + ",";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return fail("usage: asset_bundler DIST_DIR OUT.cpp GAME_HOST VERSION");
  const fs::path dist = argv[1];
  const fs::path output = argv[2];
  const std::string_view game_host = argv[3];
  const std::string_view version = argv[4];

  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  std::string data;
  std::string assets;
  std::string hashes;
  int index = 0;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string key = "/" + fs::relative(file, dist).generic_string();
    if (file.extension() == ".html") {
      replace_all(content, kGameHostPlaceholder, game_host);
      replace_all(content, kVersionPlaceholder, version);
      content = with_style_nonces(std::move(content));
      std::string sources;
      for (const auto& hash : inline_script_hashes(content)) {
        sources += "{HashSource::Kind::kScript, \"" + hash + "\"}, ";
      }
      if (!sources.empty()) {
        data += "const HashSource kHashes" + std::to_string(index) + "[] = {" + sources + "};\n";
        hashes += "    {\"" + key + "\", kHashes" + std::to_string(index) + "},\n";
      }
    }
    const std::string compressed = compress(content);
    if (compressed.empty() && !content.empty()) return fail("cannot compress " + file.string());
    data += "const std::uint8_t kAsset" + std::to_string(index) + "[] = {" +
            bytes_literal(compressed) + "\n};\n";
    assets += "    {\"" + key + "\", kAsset" + std::to_string(index) + "},\n";
    ++index;
  }

  std::ofstream out(output);
  out << "// Generated by tools/asset_bundler from the front-end directory. Do not edit.\n"
      << "#include \"assets/asset_table.h\"\n\nnamespace orvane::assets {\nnamespace {\n\n"
      << data << "\nconst StoredAsset kAssetEntries[] = {\n" << assets << "};\n";
  if (!hashes.empty()) out << "const PageHashes kPageHashEntries[] = {\n" << hashes << "};\n";
  out << "\n}  // namespace\n\n"
      << "extern const std::span<const StoredAsset> kAssetTable;\n"
      << "extern const std::span<const PageHashes> kPageHashTable;\n"
      << "const std::span<const StoredAsset> kAssetTable(kAssetEntries);\n"
      << "const std::span<const PageHashes> kPageHashTable"
      << (hashes.empty() ? ";\n" : "(kPageHashEntries);\n")
      << "\n}  // namespace orvane::assets\n";
  return out ? 0 : fail("cannot write " + output.string());
}
