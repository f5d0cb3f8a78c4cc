#include "models/hash_feed.h"

#include <bit>

namespace kst::hash_feed {

void path(SipHasher13& h, const std::filesystem::path& p) {
    // Component by component, so that paths that compare equal ("a//b" and
    // "a/b") feed the same bytes.
    for (const auto& component : p) text(h, component.native());
}

void reals(SipHasher13& h, const std::vector<double>& values) {
    word(h, values.size());
    for (double v : values) h.write_u64(std::bit_cast<std::uint64_t>(v));
}

}  // namespace kst::hash_feed
