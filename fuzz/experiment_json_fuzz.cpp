// Fuzzes the experiment file's reader. Beyond finding crashes, leaks and
// undefined behaviour it checks the round trip: whatever the reader accepts,
// the writer writes (unless the written text would nest too deep to be read,
// as records read without their nested keys are written with them), and that
// text reads back and writes again unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/experiment_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto experiment = kst::read_experiment_json(text);
    if (!experiment) {
        // The position must lie inside the text.
        const kst::JsonError& error = experiment.error();
        if (error.line == 0 || error.column > size) __builtin_trap();
        (void)error.debug();
        return 0;
    }
    const auto written = kst::write_experiment_json(*experiment);
    if (!written) {
        if (!written.error().message.starts_with("nesting deeper than")) __builtin_trap();
        return 0;
    }
    const auto again = kst::read_experiment_json(*written);
    if (!again) __builtin_trap();
    const auto rewritten = kst::write_experiment_json(*again);
    if (!rewritten || *rewritten != *written) __builtin_trap();
    return 0;
}
