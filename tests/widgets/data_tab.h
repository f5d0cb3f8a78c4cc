#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "models/experiment.h"
#include "platform/log/capture.h"
#include "support/temp_dir.h"
#include "ui_support/frame_driver.h"

namespace kst::test {

// An experiment of image files in a workspace folder, one of them shown on
// the Data tab: the experiment view in the window's central area, which
// draws the image workspace and recalculates the shown image's intensities
// in every frame in which the workspace changed its stored content.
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
    std::vector<ImageData>& images() { return experiment_.data.images; }
    ImageData& shown() { return images().at(experiment_.current_tab.ind); }
    // Shows the image at `index` (the first until another is chosen).
    void show_image(std::size_t index) { experiment_.current_tab.ind = index; }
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

    // How often intensities were calculated so far.
    [[nodiscard]] std::size_t recalculations() const { return log_.count("Calculating intensities"); }
    // Runs in the central area right before the image workspace, in its ID
    // scope (for records the workspace keeps per UI region).
    std::function<void()> before_workspace;

private:
    ImageData& add_record(const std::string& name);
    void draw_frame();

    TempDir workspace_;
    FrameDriver driver_;
    Experiment experiment_;
    log::Capture log_;
    std::function<void()> draw_;
};

// The ROIs of an image's lanes as text, one per lane: "(x y width height)",
// or "-" for a lane without a ROI, separated by blanks.
std::string lanes_text(const ImageData& image);

}  // namespace kst::test
