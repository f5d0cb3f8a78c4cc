// Memory of the whole application while the user switches back and forth
// between two 4000 x 3000 16-bit TIFF gels (24 MB decoded, 12 MB grey copy)
// in the explorer, 3 s apart, so that every switch becomes an undo point.
// Reported: the resident set after the first switch and after 20 switches,
// and the growth between them in decoded images (decoded image and grey
// copy); the program holds the pixels of the image it shows, so the growth
// stays within about one image.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "platform/image/decode_fixtures.h"
#include "ui_support/app_harness.h"

namespace kst {
namespace {

constexpr int kSwitches = 20;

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
    double first = 0;
    double last = 0;
    for (auto _ : state) {
        test::AppHarness app;
        write_gel(app.workspace() / "a.tif", 12);
        write_gel(app.workspace() / "b.tif", 16);
        app.open_workspace();
        app.driver().set_frame_time(3.0);
        for (int i = 0; i <= kSwitches; ++i) {
            app.driver().click_item(i % 2 == 0 ? "a.tif" : "b.tif", app.draw);
            app.driver().frames(2, app.draw);
            if (i == 0) first = resident_bytes();
        }
        last = resident_bytes();
    }
    state.counters["rss_first_MB"] = first / 1e6;
    state.counters["rss_last_MB"] = last / 1e6;
    state.counters["decoded_image_MB"] = decoded_image / 1e6;
    state.counters["growth_in_images"] = (last - first) / decoded_image;
}

BENCHMARK(BM_ImageSwitchMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kst
