#include "platform/image/connected_components.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>

// Written here rather than taken from a vision library: the finder needs the
// components as runs (two end points per run are all a convex hull needs), and
// the libraries at hand give a label per pixel, which costs a 4-byte word per
// pixel and a second full pass to read back.

namespace kst {
namespace {

// A disjoint-set forest whose roots are the smallest element of their set,
// so every element's parent is at most itself. That keeps the final
// renumbering to a single forward pass.
class DisjointSets {
public:
    std::uint32_t make_set() {
        const auto id = static_cast<std::uint32_t>(parent_.size());
        parent_.push_back(id);
        return id;
    }

    std::uint32_t find(std::uint32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];  // path halving
            x = parent_[x];
        }
        return x;
    }

    void join(std::uint32_t a, std::uint32_t b) {
        a = find(a);
        b = find(b);
        if (a < b) {
            parent_[b] = a;
        } else if (b < a) {
            parent_[a] = b;
        }
    }

    // Replaces every element's parent by the number of its set, counting
    // sets in the order of their roots; returns the number of sets.
    std::uint32_t number_sets() {
        std::uint32_t count = 0;
        for (std::size_t x = 0; x < parent_.size(); ++x) {
            parent_[x] = parent_[x] == x ? count++ : parent_[parent_[x]];
        }
        return count;
    }

    [[nodiscard]] std::uint32_t number_of(std::uint32_t x) const { return parent_[x]; }

private:
    std::vector<std::uint32_t> parent_;
};

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// One high bit per byte of `word` that is not zero.
constexpr std::uint64_t nonzero_bytes(std::uint64_t word) {
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
    return (((word & kLow7) + kLow7) | word) & ~kLow7;
}

std::uint64_t load_le64(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    return word;
}

// Scans the image once, row by row, cutting each row into runs of equal
// non-zero bytes and joining each run with the runs of the row above that
// touch it (8-neighbours) and hold the same value. Runs carry their set in
// `component` until the sets are numbered at the end.
class RunLabeller {
public:
    explicit RunLabeller(const GrayImage& image) : image_(image) {}

    ConnectedComponents run() && {
        for (std::uint32_t y = 0; y < image_.height; ++y) scan_row(y);
        ConnectedComponents result;
        result.component_count = sets_.number_sets();
        for (ComponentRun& r : runs_) r.component = sets_.number_of(r.component);
        result.runs = std::move(runs_);
        return result;
    }

private:
    void scan_row(std::uint32_t y) {
        above_begin_ = above_end_;
        above_end_ = runs_.size();
        y_ = y;
        reserve_for_row();
        const std::span<const std::uint8_t> row = image_.row(y);
        const std::uint8_t* p = row.data();
        const std::uint32_t width = image_.width;

        // `value` is the byte left of x (0 before the row) and `start` the
        // first x holding it. A block of 32 bytes that all equal `value` (a
        // stretch of background or the inside of a run) is passed over whole;
        // in other blocks each 8-byte word yields its changes between
        // neighbouring bytes.
        std::uint8_t value = 0;
        std::uint32_t start = 0;
        std::uint32_t x = 0;
        for (; x + 32 <= width; x += 32) {
            const std::uint64_t same = kOnes * value;
            std::uint64_t words[4];
            for (int k = 0; k < 4; ++k) words[k] = load_le64(p + x + 8 * k);
            if (((words[0] ^ same) | (words[1] ^ same) | (words[2] ^ same) | (words[3] ^ same)) == 0) continue;
            for (std::uint32_t k = 0; k < 4; ++k) {
                const std::uint64_t word = words[k];
                std::uint64_t changes = nonzero_bytes(word ^ ((word << 8) | value));
                while (changes != 0) {
                    const std::uint32_t at = x + 8 * k + static_cast<std::uint32_t>(std::countr_zero(changes) >> 3);
                    if (value != 0) add_run(start, at - 1, value);
                    value = p[at];
                    start = at;
                    changes &= changes - 1;
                }
            }
        }
        for (; x < width; ++x) {
            if (p[x] == value) continue;
            if (value != 0) add_run(start, x - 1, value);
            value = p[x];
            start = x;
        }
        if (value != 0) add_run(start, width - 1, value);
    }

    // Makes room for the most runs a row can hold, growing the list four
    // times over when it must grow: each pixel-heavy image's runs are then
    // copied to a larger block less often, and the pages of a block are only
    // touched as runs fill them.
    void reserve_for_row() {
        const std::size_t row_max = (std::size_t{image_.width} + 1) / 2;
        if (runs_.capacity() - runs_.size() >= row_max) return;
        runs_.reserve(std::max(4 * runs_.capacity(), runs_.size() + row_max));
    }

    // Stores the run [first, last] of `value` and joins it with the runs of
    // the row above that overlap [first - 1, last + 1] and hold the same value.
    void add_run(std::uint32_t first, std::uint32_t last, std::uint8_t value) {
        // Runs above that end before first - 1 touch neither this run nor a later one of the row.
        while (above_begin_ < above_end_ && std::uint64_t{runs_[above_begin_].x_last} + 1 < first) ++above_begin_;

        std::uint32_t set = kNoSet;
        for (std::size_t i = above_begin_; i < above_end_ && runs_[i].x_first <= std::uint64_t{last} + 1; ++i) {
            const ComponentRun& above = runs_[i];
            if (image_.at(above.x_first, y_ - 1) != value) continue;
            if (set == kNoSet) {
                set = above.component;
            } else {
                sets_.join(set, above.component);
            }
        }
        if (set == kNoSet) set = sets_.make_set();
        runs_.push_back(ComponentRun{y_, first, last, set});
    }

    static constexpr std::uint32_t kNoSet = std::numeric_limits<std::uint32_t>::max();

    const GrayImage& image_;
    std::vector<ComponentRun> runs_;
    DisjointSets sets_;
    std::uint32_t y_ = 0;
    std::size_t above_begin_ = 0;  // runs of the row above: [above_begin_, above_end_)
    std::size_t above_end_ = 0;
};

}  // namespace

ConnectedComponents label_connected_components(const GrayImage& image) {
    const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
    if (pixels == 0 || pixels > std::numeric_limits<std::uint32_t>::max()) return {};
    return RunLabeller(image).run();
}

}  // namespace kst
