#pragma once

#include <cstddef>

namespace kst::json {

// How deep objects and arrays may nest: the reader refuses a deeper value it
// reads as a record, list or enumeration, and the writer refuses to write a
// text the reader would refuse.
inline constexpr std::size_t kMaxDepth = 127;

}  // namespace kst::json
