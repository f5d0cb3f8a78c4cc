#include "platform/pixel_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/image/gray_image.h"
#include "platform/image/sample_array.h"

namespace kst {
namespace {

std::int64_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Freed buffers are kept for the next image of their size, but no more than
// 64 MiB of them: images of ever new sizes shown one after the other leave
// the resident set at most that much above the image shown.
TEST(PixelMemory, FreedImageBuffersBeyondWhatIsKeptGoBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks in quarantine";
#endif
    const std::int64_t before = resident_bytes();
    std::size_t shown_in_all = 0;
    for (std::size_t megabytes = 8; megabytes < 24; ++megabytes) {
        SampleArray<std::uint8_t> samples(megabytes * kMiB);
        std::fill(samples.begin(), samples.end(), std::uint8_t{100});
        shown_in_all += samples.size();
    }
    ASSERT_GT(shown_in_all, 200 * kMiB);
    EXPECT_LE(resident_bytes() - before, std::int64_t{64 + 24 + 4} << 20);
}

// The memory of a freed image is handed to the next buffer of its size
// unwritten; a buffer made with a value (a band mask starts all zero) holds
// that value throughout, whatever the memory held before.
TEST(PixelMemory, ABufferMadeWithAValueHoldsItWhateverItsMemoryHeldBefore) {
    for (const std::size_t bytes : {std::size_t{1000}, 12 * kMiB}) {
        { GrayBytes shown(bytes, std::uint8_t{255}); }
        const GrayBytes mask(bytes, std::uint8_t{0});
        EXPECT_EQ(std::ranges::count(mask, std::uint8_t{0}), static_cast<std::ptrdiff_t>(bytes)) << bytes;
    }
}

}  // namespace
}  // namespace kst
