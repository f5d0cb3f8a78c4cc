// The Data tab's image workspace in a real window, for the end-to-end
// tests: shows the image file KST_PROBE_IMAGE (a path) as the experiment
// view shows the image of the Data tab, with its intensities recalculated
// in every frame that changed it. Prints "image at X Y W H" where the image
// is drawn, again whenever that changes, and "lanes: N measured: M"
// whenever the lanes change.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/gui/panels.h"
#include "platform/gui/window_shell.h"
#include "platform/siphash.h"
#include "widgets/image_manager.h"

namespace {

using namespace kst;

std::uint64_t hash_of(const ImageData& image) {
    SipHasher13 hasher;
    hash(image, hasher);
    return hasher.finish();
}

// Finds the drawn image among the labelled items (the image view notes it
// under the image's name).
class WorkspaceProbe final : public gui::App, public gui::ItemRecorder {
public:
    WorkspaceProbe(gui::CreationContext& creation, ImageData image) : image_(std::move(image)) {
        creation.ctx.set_item_recorder(this);
    }

    void record(gui::ItemRecord item) override {
        if (item.label == image_.name) image_rect_ = item.rect;
    }

    void update(gui::Context& ctx, gui::Frame& frame) override {
        (void)frame;
        gui::show_central_panel(ctx.screen(), "central", [this] {
            const std::uint64_t before = hash_of(image_);
            ImageManager{image_, {}}.ui();
            if (hash_of(image_) != before) {
                image_.calc_intensities();
                report_lanes();
            }
        });
        report_image();
        ctx.request_repaint_after(std::chrono::seconds(1));
    }

private:
    void report_image() {
        // The view is laid out anew once the tool panel has measured its
        // contents: report from the third frame on.
        const auto same = [](const ImRect& a, const ImRect& b) {
            return a.Min.x == b.Min.x && a.Min.y == b.Min.y && a.Max.x == b.Max.x && a.Max.y == b.Max.y;
        };
        if (++frames_ < 3 || same(image_rect_, reported_)) return;
        reported_ = image_rect_;
        std::printf("image at %d %d %d %d\n", static_cast<int>(image_rect_.Min.x), static_cast<int>(image_rect_.Min.y),
                    static_cast<int>(image_rect_.GetWidth()), static_cast<int>(image_rect_.GetHeight()));
        std::fflush(stdout);
    }

    void report_lanes() const {
        int measured = 0;
        for (const Lane& lane : image_.lanes) measured += lane.roi && lane.roi->intensity ? 1 : 0;
        std::printf("lanes: %zu measured: %d\n", image_.lanes.size(), measured);
        std::fflush(stdout);
    }

    ImageData image_;
    ImRect image_rect_;
    ImRect reported_;
    int frames_ = 0;
};

}  // namespace

int main() {
    const char* path = std::getenv("KST_PROBE_IMAGE");
    if (path == nullptr) {
        std::fprintf(stderr, "KST_PROBE_IMAGE names no image\n");
        return 2;
    }
    const std::filesystem::path file(path);
    auto image = ImageData::create_from(file.parent_path(), file.filename());
    if (!image) {
        std::fprintf(stderr, "no image record: %s\n", image.error().text().c_str());
        return 2;
    }
    const auto result = gui::run_native("Kestrane workspace probe", [&](gui::CreationContext& creation) {
        return std::make_unique<WorkspaceProbe>(creation, std::move(*image));
    });
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().debug().c_str());
        return 1;
    }
    return 0;
}
