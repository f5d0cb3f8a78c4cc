#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kst::test {

// The folder of the reference data kept with the tests.
inline std::filesystem::path data_dir() { return KST_TEST_DATA_DIR; }

// The rows of a tab-separated file, without comment lines (starting with #).
std::vector<std::vector<std::string>> read_tsv(const std::filesystem::path& path);

}  // namespace kst::test
