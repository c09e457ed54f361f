#include "page_bridge/page_scripts.h"

#include "shell/js_string.h"

namespace orvane::bridge {

std::string once_per_realm(const std::vector<std::string>& scripts, std::string_view mark) {
  const std::string name = shell::js_string_literal(mark);
  // Nothing before the mark is defined may call a built-in: in a realm that ran the scripts,
  // every built-in may be the page's by now.
  std::string joined = "(function () {\n  if (" + name + " in window) return;\n" +
                       "  Object.defineProperty(window, " + name + ", { value: true });\n" +
                       "  const scripts = [\n";
  for (const auto& script : scripts) {
    // Each on lines of its own, so that a closing line comment cannot swallow the brace.
    joined += "function () {\n" + script + "\n},\n";
  }
  joined +=
      "  ];\n"
      "  for (const script of scripts) {\n"
      "    try {\n"
      "      script();\n"
      "    } catch (error) {\n"
      "      console.error(error);\n"
      "    }\n"
      "  }\n"
      "})();\n";
  return joined;
}

}  // namespace orvane::bridge
