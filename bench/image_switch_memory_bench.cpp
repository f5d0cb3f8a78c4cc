// Memory of the whole application while the user switches back and forth
// between two 4000 x 3000 16-bit TIFF gels (24 MB decoded, 12 MB grey copy)
// in the explorer, 3 s apart, so that every switch becomes an undo point.
// Reported: the resident set after the 2nd switch and after the 40th, the
// growth between them in MB and in decoded images (decoded image and grey
// copy), and the time of one switch (the click's frame, which decodes the
// image, and the next one). The program holds the pixels of the image it
// shows and at most 64 MiB of freed pixel buffers for the next image, so
// the resident set stays flat.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "platform/image/decode_fixtures.h"
#include "ui_support/app_harness.h"

namespace kst {
namespace {

constexpr int kSwitches = 40;

double resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

void write_gel(const std::filesystem::path& path, std::uint32_t lanes) {
    const DecodedImage gel = bench::synthetic_gel(lanes, PixelLayout::Gray16);
    const auto samples = gel.view<std::uint16_t>();
    test::TiffFixture tiff;
    tiff.width = gel.width;
    tiff.height = gel.height;
    tiff.bits = 16;
    tiff.rows_per_strip = 16;
    const auto* first = reinterpret_cast<const unsigned char*>(samples.data());
    tiff.data.assign(first, first + samples.size_bytes());
    test::write_tiff(path, tiff);
}

void BM_ImageSwitchMemory(benchmark::State& state) {
    const double decoded_image = double{bench::kGelWidth} * bench::kGelHeight * (2 + 1);
    double second = 0;
    double last = 0;
    std::chrono::duration<double, std::milli> switching{0};
    for (auto _ : state) {
        test::AppHarness app;
        write_gel(app.workspace() / "a.tif", 12);
        write_gel(app.workspace() / "b.tif", 16);
        app.open_workspace();
        app.driver().set_frame_time(3.0);
        // Switch 0 shows the first image; switches 1 to 40 change it.
        for (int i = 0; i <= kSwitches; ++i) {
            const auto start = std::chrono::steady_clock::now();
            app.driver().click_item(i % 2 == 0 ? "a.tif" : "b.tif", app.draw);
            app.driver().frames(2, app.draw);
            if (i > 0) switching += std::chrono::steady_clock::now() - start;
            if (i == 2) second = resident_bytes();
        }
        last = resident_bytes();
    }
    state.counters["rss_2nd_MB"] = second / 1e6;
    state.counters["rss_40th_MB"] = last / 1e6;
    state.counters["growth_MB"] = (last - second) / 1e6;
    state.counters["growth_in_images"] = (last - second) / decoded_image;
    state.counters["switch_ms"] = switching.count() / kSwitches;
}

BENCHMARK(BM_ImageSwitchMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kst
