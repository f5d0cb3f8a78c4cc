// Frames of the Data tab (the experiment view with the image workspace) on
// a decoded 4000 x 3000 16-bit gel with 24 lanes and four more images,
// drawn through the headless frame driver: a frame
// without input, the frame that completes the reference drag (band
// detection on either path included) and a frame of a ROI drag; beside a
// memcpy of the 12 MB grey image. The frame driver hands out textures
// without uploading: the window uploads the grey image only when it
// changes, which none of these frames does.
#include <cstdint>
#include <functional>
#include <vector>

#include "bench_support.h"
#include "image_processing/band_detection_model.h"
#include "models/settings.h"
#include "platform/gui/panels.h"
#include "ui_support/frame_driver.h"
#include "widgets/experiment_central.h"

namespace kst {
namespace {

constexpr std::uint32_t kLanes = 24;

// An experiment of `images` images (five unless given) with 24 lanes each
// on the Data tab, showing the first: the decoded gel. The others are
// measured, not decoded, and share its lanes' layout, so all are
// loading-control candidates.
struct Workspace {
    Experiment experiment;

    explicit Workspace(std::size_t images = 5) : experiment(bench::measured_experiment(images, kLanes)) {
        experiment.current_tab.category = TabCategory::Data;
        ImageData& image = shown();
        image.lanes.clear();
        new_grey_copy();
        image.load_state = ImageLoadState::Loaded;
    }

    ImageData& shown() { return experiment.data.images.front(); }

    // The shown image decoded anew: a new grey copy, on which the network
    // has not run yet.
    void new_grey_copy() {
        static const DecodedImage gel = bench::synthetic_gel(kLanes, PixelLayout::Gray16);
        shown().processor.emplace(gel, shown().settings.invert);
    }

    void add_lanes() {
        std::vector<Region> bands;
        for (std::uint32_t lane = 0; lane < kLanes; ++lane) bands.push_back(bench::synthetic_band(kLanes, lane));
        shown().add_regions(std::move(bands));
        shown().calc_intensities();
    }

    // One frame of the Data tab: the experiment view in the central area.
    void frame() {
        gui::show_central_panel(gui::Context::current().screen(), "central",
                                [this] { widgets::ExperimentCentral{experiment}.ui(); });
    }
};

// The workspace drawn through the frame driver, laid out by a few frames.
struct Scene {
    Workspace workspace;
    test::FrameDriver driver;
    std::function<void()> draw = [this] { workspace.frame(); };

    explicit Scene(bool with_lanes, std::size_t images = 5) : workspace(images) {
        if (with_lanes) workspace.add_lanes();
        driver.frames(3, draw);
    }
};

void BM_Workspace_Memcpy_GrayImage(benchmark::State& state) {
    bench::run_memcpy_baseline(state, std::size_t{bench::kGelWidth} * bench::kGelHeight);
}

// Argument: the number of images in the experiment.
void BM_Workspace_IdleFrame(benchmark::State& state) {
    Scene scene(true, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) scene.driver.frame(scene.draw);
    state.counters["lanes"] = static_cast<double>(scene.workspace.shown().lanes.size());
}

// Per iteration, unmeasured: a new grey copy (the band network's outlines of
// a picture are reused for a second reference on it, and the first one is
// what is measured), clear the lanes and press on the reference's top-left
// corner and move to its bottom-right; measured: the release.
void run_reference_drag(benchmark::State& state, bool network) {
    if (network && !band_detection_model::try_load()) {
        state.SkipWithError("model load failed");
        return;
    }
    settings::set_feature_enabled(Feature::AiBandDetection, network);
    Scene scene(false);
    auto& [workspace, driver, draw] = scene;
    const Region band = bench::synthetic_band(kLanes, 0);
    std::size_t lanes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        workspace.new_grey_copy();
        workspace.shown().lanes.clear();
        driver.frames(2, draw);
        const ImRect image = driver.find_item(workspace.shown().name)->rect;
        const float scale = image.GetWidth() / static_cast<float>(bench::kGelWidth);
        const auto at = [&](std::uint32_t x, std::uint32_t y) {
            return ImVec2(image.Min.x + static_cast<float>(x) * scale, image.Min.y + static_cast<float>(y) * scale);
        };
        driver.move_pointer(at(band.x, band.y));
        driver.frame(draw);
        driver.set_button(ImGuiMouseButton_Left, true);
        driver.frame(draw);
        driver.move_pointer(at(band.x + band.width, band.y + band.height));
        driver.frame(draw);
        driver.set_button(ImGuiMouseButton_Left, false);
        state.ResumeTiming();
        driver.frame(draw);
        lanes = workspace.shown().lanes.size();
    }
    state.counters["lanes"] = static_cast<double>(lanes);
}

void BM_Workspace_ReferenceDragFrame_Network(benchmark::State& state) { run_reference_drag(state, true); }
void BM_Workspace_ReferenceDragFrame_Threshold(benchmark::State& state) { run_reference_drag(state, false); }

// A frame of a drag of lane 12's ROI: the pointer moves a point to and fro,
// which moves the ROI by whole pixels every frame, so every frame measures
// the image again.
void BM_Workspace_RoiDragFrame(benchmark::State& state) {
    Scene scene(true);
    auto& [workspace, driver, draw] = scene;
    const ImVec2 start = driver.find_item("region_12")->rect.GetCenter();
    driver.move_pointer(start);
    driver.frame(draw);
    driver.set_button(ImGuiMouseButton_Left, true);
    driver.frame(draw);
    float offset = 1.0F;
    std::int64_t moves = 0;
    for (auto _ : state) {
        const std::uint32_t x = workspace.shown().lanes[12].roi->x;
        driver.move_pointer(ImVec2(start.x + offset, start.y));
        driver.frame(draw);
        offset = -offset;
        moves += workspace.shown().lanes[12].roi->x != x ? 1 : 0;
    }
    state.counters["moved_frames"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_Workspace_Memcpy_GrayImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Workspace_IdleFrame)->Arg(5)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Workspace_ReferenceDragFrame_Network)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Workspace_ReferenceDragFrame_Threshold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Workspace_RoiDragFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kst
