#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/log.h"

namespace kst::log {

// One log record as a capture keeps it.
struct Record {
    Level level;
    std::string target;
    std::string text;

    friend bool operator==(const Record&, const Record&) = default;
};

// Collects every record logged while it exists; for tests.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    [[nodiscard]] std::vector<Record> records() const;
    // True when a record with exactly this level, target and text was logged.
    [[nodiscard]] bool contains(Level level, std::string_view target, std::string_view text) const;
    // How many records have this exact text.
    [[nodiscard]] std::size_t count(std::string_view text) const;
    void clear();

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};

}  // namespace kst::log
