/*
 * Splits a row count into contiguous parts, runs them on extra threads plus the calling thread,
 * and returns once every part is done.
 */
#include "platform/image/row_ranges.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace kst {

void for_each_row_range(std::uint32_t count, std::size_t cost_per_row,
                        const std::function<void(std::uint32_t, std::uint32_t)>& rows) {
    constexpr std::size_t kWorkPerThread = std::size_t{1} << 21;
    const std::size_t hardware = std::max(1U, std::thread::hardware_concurrency());
    // Each 2^21 units of work justifies one part. For example, 1000 rows at 4200 each gives 4.2M /
    // 2.1M = 2 parts.
    const std::size_t by_work = std::max<std::size_t>(1, std::size_t{count} * cost_per_row / kWorkPerThread);
    // Capping the parts at `count` gives every part at least one row.
    const auto parts = static_cast<std::uint32_t>(std::min({hardware, by_work, std::size_t{count}, std::size_t{16}}));
    if (parts <= 1) {
        rows(0, count);
        return;
    }
    std::vector<std::jthread> workers;
    workers.reserve(parts - 1);
    // Computed in 64 bits, so count x part cannot overflow. The bounds tile [0, count) with no
    // gaps.
    const auto bound = [&](std::uint32_t part) { return static_cast<std::uint32_t>(std::uint64_t{count} * part / parts); };
    for (std::uint32_t part = 1; part < parts; ++part) {
        try {
            workers.emplace_back(rows, bound(part), bound(part + 1));
        } catch (const std::system_error&) {  // no thread to be had: this thread does the rest
            // Threads already started keep their parts, and the calling thread takes all the rows
            // that are left.
            rows(bound(part), count);
            break;
        }
    }
    // The calling thread runs part 0. The jthreads join as `workers` is destroyed, so the function
    // returns only after every part has ended.
    rows(0, bound(1));
}

}  // namespace kst
