#pragma once

namespace kst {

// A record without fields, kept so that the experiment file has its entry.
struct Design {
    friend bool operator==(const Design&, const Design&) = default;
};

}  // namespace kst
