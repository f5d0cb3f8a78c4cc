#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "models/image_data.h"
#include "support/temp_dir.h"
#include "ui_support/frame_driver.h"

namespace kst::test {

// A workspace folder of image files and their records, one of them shown
// in the image workspace as the Data tab shows it: the image workspace in
// the window's central area, and the shown image's intensities recalculated
// in every frame in which the workspace changed the image's stored content.
class DataTab {
public:
    explicit DataTab(ImVec2 display_size = ImVec2(1280.0F, 800.0F));

    // Writes 8-bit grey pixels (row-major) as a PNG file into the workspace
    // and adds its record, not yet decoded.
    ImageData& add_image(const std::string& name, std::uint32_t width, std::uint32_t height,
                         std::vector<std::uint8_t> pixels);
    // The same, every pixel `fill`.
    ImageData& add_image(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint8_t fill);
    // A file of any content and its record.
    ImageData& add_file(const std::string& name, std::string_view content);

    FrameDriver& driver() { return driver_; }
    [[nodiscard]] const FrameDriver& driver() const { return driver_; }
    std::vector<ImageData>& images() { return images_; }
    ImageData& shown() { return images_.at(shown_index); }
    // One frame of the Data tab.
    const std::function<void()>& draw() const { return draw_; }
    void frame() { driver_.frame(draw_); }
    // The first frames of the shown image: the first decodes it and lets
    // the tool panel measure its contents, the second draws the panel at
    // the width they need.
    void open() { driver_.frames(2, draw_); }

    // Where the last frame drew the shown image.
    [[nodiscard]] ImRect image_rect() const;
    // The screen point of a position in the shown image's pixels, in the
    // last frame.
    [[nodiscard]] ImVec2 at_pixel(float x, float y) const;
    // Drags on the image from one pixel position to another.
    void drag_pixels(ImVec2 from, ImVec2 to, int steps = 4);

    std::size_t shown_index = 0;
    int recalculations = 0;  // frames in which the intensities were recalculated
    // Runs in the central area right before the image workspace, in its ID
    // scope (for records the workspace keeps per UI region).
    std::function<void()> before_workspace;

private:
    ImageData& add_record(const std::string& name);
    void draw_frame();

    TempDir workspace_;
    FrameDriver driver_;
    std::vector<ImageData> images_;
    std::function<void()> draw_;
};

// The ROIs of an image's lanes as text, one per lane: "(x y width height)",
// or "-" for a lane without a ROI, separated by blanks.
std::string lanes_text(const ImageData& image);

}  // namespace kst::test
