#include "platform/image/otsu.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <span>

// Written here rather than taken from a vision library: the program's results
// depend on this exact score, its tie rule (smallest level) and the answer 0
// for a single grey value, which libraries handle each in their own way.

namespace kst {
namespace {

using Histogram = std::array<std::uint64_t, 256>;

// Counts the bytes into four interleaved tables so that runs of equal bytes do
// not serialise on one counter, reading eight bytes per load.
Histogram histogram(std::span<const std::uint8_t> bytes) {
    std::array<Histogram, 4> tables{};
    const std::size_t words = bytes.size() / 8;
    const std::uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < words; ++i, p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        ++tables[0][w & 0xff];
        ++tables[1][(w >> 8) & 0xff];
        ++tables[2][(w >> 16) & 0xff];
        ++tables[3][(w >> 24) & 0xff];
        ++tables[0][(w >> 32) & 0xff];
        ++tables[1][(w >> 40) & 0xff];
        ++tables[2][(w >> 48) & 0xff];
        ++tables[3][w >> 56];
    }
    for (const std::uint8_t* end = bytes.data() + bytes.size(); p != end; ++p) ++tables[0][*p];
    Histogram total{};
    for (std::size_t v = 0; v < total.size(); ++v) total[v] = tables[0][v] + tables[1][v] + tables[2][v] + tables[3][v];
    return total;
}

}  // namespace

std::uint8_t otsu_level(const GrayImage& image) {
    const Histogram hist = histogram(image.bytes());
    std::uint64_t count = 0;
    std::uint64_t sum = 0;
    for (std::size_t v = 0; v < hist.size(); ++v) {
        count += hist[v];
        sum += v * hist[v];
    }

    std::uint8_t best_level = 0;
    double best_score = -1.0;
    std::uint64_t low_count = 0;
    std::uint64_t low_sum = 0;
    for (std::size_t t = 0; t < hist.size(); ++t) {
        low_count += hist[t];
        low_sum += t * hist[t];
        const std::uint64_t high_count = count - low_count;
        if (low_count == 0 || high_count == 0) continue;
        const double low_mean = static_cast<double>(low_sum) / static_cast<double>(low_count);
        const double high_mean = static_cast<double>(sum - low_sum) / static_cast<double>(high_count);
        const double diff = low_mean - high_mean;
        const double score = static_cast<double>(low_count) * static_cast<double>(high_count) * (diff * diff);
        if (score > best_score) {
            best_score = score;
            best_level = static_cast<std::uint8_t>(t);
        }
    }
    return best_level;
}

}  // namespace kst
