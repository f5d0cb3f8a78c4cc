#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kst {

// Runs `rows(begin, end)` over [0, count) split into contiguous parts, one
// per hardware thread when the work (count x cost_per_row multiply-adds) is
// large enough to pay for starting threads. Every output row is computed the
// same way whichever part it falls in, so the result does not depend on the
// split.
void for_each_row_range(std::uint32_t count, std::size_t cost_per_row,
                        const std::function<void(std::uint32_t, std::uint32_t)>& rows);

}  // namespace kst
