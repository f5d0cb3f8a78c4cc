/*
 * Implements the DataTab harness. It writes fixture files into a temporary workspace, adds their
 * records to the experiment and draws one frame of the central panel with the experiment view in
 * it. It also turns image pixel positions into screen points from where the last frame drew the
 * shown image, so the frame driver can click and drag on pixels.
 */
#include "widgets/data_tab.h"

#include <fmt/format.h>

#include "platform/gui/panels.h"
#include "platform/image/decode_fixtures.h"
#include "widgets/experiment_central.h"

namespace kst::test {

// draw_ captures this, so a copy of the tab would draw into the original's experiment.
DataTab::DataTab(ImVec2 display_size) : driver_(display_size), draw_([this] { draw_frame(); }) {
    // The Data category makes ExperimentCentral show the image workspace.
    experiment_.current_tab.category = TabCategory::Data;
}

ImageData& DataTab::add_image(const std::string& name, std::uint32_t width, std::uint32_t height,
                              std::vector<std::uint8_t> pixels) {
    PngFixture png;
    png.width = width;
    png.height = height;
    // Samples are row-major, one byte per pixel.
    png.samples.assign(pixels.begin(), pixels.end());
    write_png(workspace_.path() / name, png);
    return add_record(name);
}

ImageData& DataTab::add_file(const std::string& name, std::string_view content) {
    workspace_.write(name, content);
    return add_record(name);
}

ImageData& DataTab::add_record(const std::string& name) {
    // Only the record is created here. Decoding waits for the first frame that shows it.
    auto image = ImageData::create_from(workspace_.path(), name);
    if (!image) throw std::runtime_error("no image record for " + name);
    images().push_back(std::move(*image));
    // The returned reference points into the vector and becomes invalid once a later push_back
    // reallocates it.
    return images().back();
}

ImageData& DataTab::add_image(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint8_t fill) {
    // The size is widened to std::size_t before multiplying, so the pixel count cannot overflow 32
    // bits.
    return add_image(name, width, height, std::vector<std::uint8_t>(std::size_t{width} * height, fill));
}

void DataTab::draw_frame() {
    gui::show_central_panel(gui::Context::current().screen(), "central", [this] {
        if (before_workspace) before_workspace();
        widgets::ExperimentCentral{experiment_}.ui();
    });
}

ImRect DataTab::image_rect() const {
    // The image item is labelled with the image's name.
    const auto item = driver_.find_item(experiment_.data.images.at(experiment_.current_tab.ind).name);
    if (!item) throw std::runtime_error("the image was not drawn in the last frame");
    return item->rect;
}

ImVec2 DataTab::at_pixel(float x, float y) const {
    const ImRect rect = image_rect();
    const auto& gray = experiment_.data.images.at(experiment_.current_tab.ind).processor->gray_image;
    // Points per pixel come from the width alone, since the image is scaled uniformly.
    const float scale = rect.GetWidth() / static_cast<float>(gray.width);
    return {rect.Min.x + x * scale, rect.Min.y + y * scale};
}

void DataTab::drag_pixels(ImVec2 from, ImVec2 to, int steps) {
    // Both ends are converted using the last frame's placement, before the drag starts.
    driver_.drag(at_pixel(from.x, from.y), at_pixel(to.x, to.y), steps, draw_);
}

std::string lanes_text(const ImageData& image) {
    std::string text;
    for (const Lane& lane : image.lanes) {
        if (!text.empty()) text += ' ';
        // A lane whose ROI was deleted appears as "-", which keeps positions in the text aligned
        // with lane indices.
        if (!lane.roi) {
            text += '-';
            continue;
        }
        const Region& r = *lane.roi;
        text += fmt::format("({} {} {} {})", r.x, r.y, r.width, r.height);
    }
    return text;
}

}  // namespace kst::test
