#pragma once

namespace kst {

// A record without fields, kept so that the experiment file has its entry.
struct Analysis {
    friend bool operator==(const Analysis&, const Analysis&) = default;
};

}  // namespace kst
