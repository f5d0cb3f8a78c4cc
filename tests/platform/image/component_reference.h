/*
 * Supplies a reference labelling and a fixed set of images for checking a connected-component
 * labeller. The tests label each image twice, once with the code under test and once with the
 * flood fill here, and then compare the two results. Images come from a per-pixel generator, a
 * walked spiral and noise from a seeded generator, so every run sees the same pixels and a failing
 * image can be rebuilt. The flood fill numbers groups in the raster order of their first pixel.
 */
#pragma once

// Plain references and test images for the connected-component tests of the
// platform layer and of the band finder.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/image/gray_image.h"

namespace kst::test {

// Labels by flood fill: 0 for background, 1.. for each 8-connected group of
// equal non-zero pixels.
inline std::vector<std::uint32_t> flood_fill_labels(const GrayImage& image) {
    // Width and height are widened to signed 64 bits so that w * h cannot overflow and neighbour
    // coordinates can reach -1 before the bounds check rejects them.
    const std::int64_t w = image.width;
    const std::int64_t h = image.height;
    std::vector<std::uint32_t> labels(static_cast<std::size_t>(w * h), 0);
    std::uint32_t next = 0;
    std::vector<std::int64_t> stack;
    // Starts are scanned in raster order, and a pixel already reached from an earlier start is
    // skipped, so each group is numbered by the position of its first pixel in that order.
    for (std::int64_t start = 0; start < w * h; ++start) {
        const std::uint8_t value = image.bytes()[static_cast<std::size_t>(start)];
        if (value == 0 || labels[static_cast<std::size_t>(start)] != 0) continue;
        // Pixels are labelled when pushed, not when popped, so a non-zero label means queued or
        // done and no pixel enters the stack twice.
        labels[static_cast<std::size_t>(start)] = ++next;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::int64_t at = stack.back();
            stack.pop_back();
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                // All nine offsets are tried: the centre is already labelled and fails the check
                // below, and the four diagonals make the grouping 8-connected.
                for (std::int64_t dx = -1; dx <= 1; ++dx) {
                    // The position comes back from the flat index: with w = 5, index 12 gives x =
                    // 2 and y = 2.
                    const std::int64_t x = at % w + dx;
                    const std::int64_t y = at / w + dy;
                    if (x < 0 || y < 0 || x >= w || y >= h) continue;
                    const auto n = static_cast<std::size_t>(y * w + x);
                    // Only pixels of the same value join, so touching pixels of different non-zero
                    // values end up in different groups.
                    if (labels[n] != 0 || image.bytes()[n] != value) continue;
                    labels[n] = next;
                    stack.push_back(static_cast<std::int64_t>(n));
                }
            }
        }
    }
    return labels;
}

struct TestImage {
    std::string name;
    GrayImage image;
};

// pixel(x, y) is called once per pixel, row by row and left to right, so a generator with state,
// like the random one below, fills pixels in that order.
inline GrayImage image_from(std::uint32_t w, std::uint32_t h, auto pixel) {
    std::vector<std::uint8_t> bytes(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) bytes[std::size_t{y} * w + x] = pixel(x, y);
    }
    return GrayImage::make(w, h, std::move(bytes));
}

// A square spiral of foreground one pixel wide with one-pixel gaps between
// its arms: one long group that winds past itself.
inline GrayImage spiral(std::uint32_t size) {
    const std::int64_t n = size;
    std::vector<std::uint8_t> bytes(std::size_t{size} * size, 0);
    // Cells outside the image count as painted, so the image edge stops the walk the way an
    // earlier arm does.
    const auto painted = [&](std::int64_t x, std::int64_t y) {
        return x < 0 || y < 0 || x >= n || y >= n || bytes[static_cast<std::size_t>(y * n + x)] != 0;
    };
    // The walk starts at the top-left corner heading right. It turns whenever the next cell is
    // painted or outside, or the cell two ahead is painted, which keeps one blank cell between
    // neighbouring arms.
    std::int64_t x = 0, y = 0, dx = 1, dy = 0;
    bytes[0] = 255;
    // turns counts the turns made without a step between them; two in a row mean both the current
    // and the turned direction are blocked, which ends the walk.
    for (int turns = 0; turns < 2;) {
        const bool blocked = painted(x + dx, y + dy);
        // The cell two ahead forces a turn only when it lies inside the image, so an arm runs
        // right up to the edge.
        const std::int64_t fx = x + 2 * dx, fy = y + 2 * dy;
        const bool arm_ahead = fx >= 0 && fy >= 0 && fx < n && fy < n && painted(fx, fy);
        if (blocked || arm_ahead) {
            // (dx, dy) becomes (-dy, dx): heading right, (1, 0), becomes (0, 1), which is down
            // because y grows downward, so the spiral winds clockwise.
            const std::int64_t t = dx;
            dx = -dy;
            dy = t;
            ++turns;
            continue;
        }
        x += dx;
        y += dy;
        bytes[static_cast<std::size_t>(y * n + x)] = 255;
        turns = 0;
    }
    return GrayImage::make(size, size, std::move(bytes));
}

// Images of many shapes: single rows and columns, all foreground, all
// background, checkerboards, a spiral, stripes and random noise of several
// densities, some with several non-zero values.
inline std::vector<TestImage> component_test_images() {
    std::vector<TestImage> images;
    // A fixed seed, so the noise images are the same in every test and every run.
    std::mt19937 rng(11);
    // A pixel is foreground when a draw modulo 100 falls below density_percent. It is then 255
    // when values is 1; otherwise a second draw picks one of 1 to values, so values 3 gives 1, 2
    // or 3.
    const auto random_image = [&rng](std::uint32_t w, std::uint32_t h, unsigned density_percent, unsigned values) {
        return image_from(w, h, [&](std::uint32_t, std::uint32_t) -> std::uint8_t {
            // Every pixel draws from the one shared generator, so adding or reordering images
            // changes every random image created after that point.
            if (rng() % 100 >= density_percent) return 0;
            return static_cast<std::uint8_t>(values == 1 ? 255 : 1 + rng() % values);
        });
    };
    // One-pixel-high and one-pixel-wide images, from a single pixel up to 64 pixels long.
    for (const std::uint32_t n : {1u, 7u, 8u, 9u, 17u, 64u}) {
        images.push_back({"row 1x" + std::to_string(n), random_image(n, 1, 60, 1)});
        images.push_back({"column " + std::to_string(n) + "x1", random_image(1, n, 60, 1)});
    }
    images.push_back({"all foreground", image_from(23, 5, [](auto, auto) { return std::uint8_t{255}; })});
    images.push_back({"all background", image_from(23, 5, [](auto, auto) { return std::uint8_t{0}; })});
    // With 8-connectivity each foreground square touches its diagonal neighbours, so all of them
    // form one group; in the two-value board the 7s form a second such group.
    images.push_back({"checkerboard", image_from(19, 17, [](auto x, auto y) { return std::uint8_t((x + y) % 2 ? 255 : 0); })});
    images.push_back({"checkerboard of two values",
                      image_from(19, 17, [](auto x, auto y) { return std::uint8_t((x + y) % 2 ? 255 : 7); })});
    images.push_back({"spiral", spiral(31)});
    // Foreground pixels in neighbouring rows lie two or three columns apart, and those in one row
    // lie five apart, so no two touch and each pixel is a group of its own.
    images.push_back({"diagonal stripes", image_from(40, 30, [](auto x, auto y) { return std::uint8_t((x + 2 * y) % 5 == 0 ? 255 : 0); })});
    // Columns cycle through 0, 100 and 200: the 100 and 200 columns touch but differ in value, so
    // each non-zero column is its own group.
    images.push_back({"vertical stripes of two values",
                      image_from(33, 9, [](auto x, auto) { return std::uint8_t(x % 3 == 0 ? 0 : x % 3 == 1 ? 100 : 200); })});
    for (int round = 0; round < 60; ++round) {
        const std::uint32_t w = 1 + rng() % 70;
        const std::uint32_t h = 1 + rng() % 40;
        const unsigned density = 10 + rng() % 85;
        // Every third round uses three values, so the noise also holds touching pixels of
        // different values.
        const unsigned values = round % 3 == 0 ? 3 : 1;
        images.push_back({"random " + std::to_string(w) + "x" + std::to_string(h) + " density " + std::to_string(density) +
                              " values " + std::to_string(values),
                          random_image(w, h, density, values)});
    }
    return images;
}

}  // namespace kst::test
