#pragma once

// Locates the shared web-platform conformance data. The folder sits beside the project
// (../shared/testdata); ORVANE_TESTDATA in the environment points elsewhere.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::testing {

// The conformance data folder, or nullopt when it is absent.
std::optional<std::filesystem::path> testdata_dir();

// Reads one JSON file below the conformance folder. nullopt (with the reason in `why`) when the
// folder or the file is missing; a file that is there but does not parse is a hard failure.
std::optional<nlohmann::json> load_testdata(const std::string& relative_path, std::string* why);

// A readable test name from arbitrary input: letters and digits kept, everything else hex-coded,
// so that every conformance row gets its own stable, unique name.
std::string test_name(const std::string& input, std::size_t index);

}  // namespace orvane::testing
