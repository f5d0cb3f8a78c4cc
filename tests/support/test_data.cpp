/*
 * Reads a tab-separated reference file into rows of text fields, skipping lines that start with
 * '#'; a file that cannot be opened throws instead of giving no rows.
 */
#include "support/test_data.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kst::test {

std::vector<std::vector<std::string>> read_tsv(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with('#')) continue;
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t')) fields.push_back(field);
        // getline drops a last empty field, so "a\tb\t" would give two fields; this adds the empty
        // third.
        if (line.ends_with('\t')) fields.emplace_back();
        rows.push_back(std::move(fields));
    }
    return rows;
}

}  // namespace kst::test
