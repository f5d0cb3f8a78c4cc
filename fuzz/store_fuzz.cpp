// Fuzzes the reader of the store file: the object-notation map from keys to
// texts that the program reads at every start. Beyond crashes, leaks and
// undefined behaviour it checks that an error's position lies inside the
// text, that whatever is read writes back to a text that reads the same and
// writes again unchanged, and it walks every stored text (the application
// state, the widget memory) with the notation reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/notation/reader.h"
#include "platform/state/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto store = kst::state::Store::from_text("fuzz-state.txt", text);
    if (!store) {
        // The position (line and column from 1) lies inside the text or just after it.
        if (store.error().column > size + 1 || store.error().line > size + 1) __builtin_trap();
        (void)store.error().located_text();
        return 0;
    }
    for (const auto& [key, value] : store->entries()) {
        kst::notation::Reader reader(value);
        if (reader.skip_value()) (void)reader.finish();
    }
    const auto written = store->to_text();
    if (!written) return 0;  // a text that is not UTF-8 is not written
    const auto again = kst::state::Store::from_text("fuzz-state.txt", *written);
    if (!again || again->entries() != store->entries()) __builtin_trap();
    const auto rewritten = again->to_text();
    if (!rewritten || *rewritten != *written) __builtin_trap();
    return 0;
}
