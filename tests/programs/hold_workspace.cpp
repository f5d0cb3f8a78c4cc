// A second program on a workspace, for the tests of the workspace lock. It
// opens the folder named by its first argument as the program does, writes
// the experiment file when the second argument is "save", prints "open" or
// "refused" on one line, and keeps the workspace open until its standard
// input closes.
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "models/experiment.h"
#include "models/experiment_json.h"
#include "platform/shared_folder_file.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    kst::AppStats stats;
    auto opened = kst::Experiment::load_or_create(argv[1], stats);
    if (opened && argc > 2 && std::string_view(argv[2]) == "save") {
        const auto text = kst::write_experiment_json(*opened);
        if (!text || !kst::write_file_in_shared_folder(*opened->state_file, *text)) return 3;
    }
    std::printf("%s\n", opened ? "open" : "refused");
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
