// How the detection quality check scores one row of bands: the two rules
// that match returned regions with true band boxes one-to-one, and the
// picture of the true boxes that shows the best the detection flow can do.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace kst::eval {

struct Box {
    std::int64_t x0, y0, x1, y1;  // inclusive pixel bounds
};

double iou(const Box& a, const Box& b);

// The match rules: nullopt when `found` does not match `truth`, else a key
// that orders the matches, the best (lowest) first.
// A box IoU of at least 0.5, the highest first.
std::optional<double> iou_key(const Box& found, const Box& truth);
// The found box's centre inside the true box (its edges included), the one
// nearest the true box's centre first.
std::optional<double> centre_key(const Box& found, const Box& truth);

// Greedy one-to-one matching: the pairs that `key` accepts, best first, each
// found box and each true box used once. Returns the number of matches.
template <class Key>
std::size_t match(const std::vector<Box>& found, const std::vector<Box>& truth, Key key) {
    struct Pair {
        double key;
        std::size_t f, t;
    };
    std::vector<Pair> pairs;
    for (std::size_t f = 0; f < found.size(); ++f)
        for (std::size_t t = 0; t < truth.size(); ++t)
            if (const std::optional<double> k = key(found[f], truth[t])) pairs.push_back({*k, f, t});
    std::ranges::stable_sort(pairs, {}, &Pair::key);
    std::vector<bool> used_f(found.size()), used_t(truth.size());
    std::size_t matched = 0;
    for (const Pair& p : pairs) {
        if (used_f[p.f] || used_t[p.t]) continue;
        used_f[p.f] = used_t[p.t] = true;
        ++matched;
    }
    return matched;
}

// The true boxes drawn 255 on 0 in a width x height grey picture (row by
// row): the threshold path finds them exactly, so the flow's score on it is
// the best any finder can reach. A pixel that another box covers too, or
// that touches another box, stays 0, so boxes that touch or overlap stay
// apart as outlines; a box that touches none is drawn whole.
std::vector<std::uint8_t> truth_pixels(std::uint32_t width, std::uint32_t height, const std::vector<Box>& boxes);

}  // namespace kst::eval
