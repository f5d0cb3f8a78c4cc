#pragma once

#include <filesystem>
#include <string>

namespace kst {

// Where the program's log files lie: the temporary folder and the base name
// the file names start with. Shown in the About window.
struct LogFileInfo {
    std::filesystem::path dir;
    std::string name = "kestrane";

    friend bool operator==(const LogFileInfo&, const LogFileInfo&) = default;
};

// LogFileInfo { dir: "/tmp", name: "kestrane" }, the form the log prints.
std::string debug_text(const LogFileInfo& info);

// The folder temporary files go to: TMPDIR when it is set, else /tmp.
std::filesystem::path temporary_folder();

}  // namespace kst
