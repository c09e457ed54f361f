#include "page_bridge/process_commands.h"

#include <limits>

namespace orvane::bridge {
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

namespace {

// How the JSON reader describes a value that is not an i32.
std::string type_mismatch(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    return "invalid value: integer `" + value.dump() + "`, expected i32";
  }
  if (value.is_number_float())
    return "invalid type: floating point `" + value.dump() + "`, expected i32";
  if (value.is_string()) return "invalid type: string " + value.dump() + ", expected i32";
  if (value.is_boolean()) return "invalid type: boolean `" + value.dump() + "`, expected i32";
  if (value.is_null()) return "invalid type: null, expected i32";
  if (value.is_array()) return "invalid type: sequence, expected i32";
  return "invalid type: map, expected i32";
}

}  // namespace

Result<std::int32_t, std::string> exit_code_argument(const Body& body) {
  constexpr std::string_view kKey = "code";
  constexpr std::string_view kCommand = "exit";
  const auto* json = std::get_if<nlohmann::json>(&body);
  if (json == nullptr) {
    return unexpected(invalid_args(kKey, kCommand,
                                   "command exit expected a value for key code but the IPC call "
                                   "used a bytes payload"));
  }
  auto found = json->is_object() ? json->find(kKey) : json->end();
  if (!json->is_object() || found == json->end()) {
    return unexpected(invalid_args(kKey, kCommand, "command exit missing required key code"));
  }
  const nlohmann::json& value = *found;
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <=
          static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return static_cast<std::int32_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    const auto number = value.get<std::int64_t>();
    if (number >= std::numeric_limits<std::int32_t>::min() &&
        number <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(number);
    }
  }
  return unexpected(invalid_args(kKey, kCommand, type_mismatch(value)));
}

}  // namespace orvane::bridge
