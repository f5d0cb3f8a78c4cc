// The workspace scan of 5,000 image files in nested folders, and a burst of
// 1,000 snapshots of a large experiment sent to the save task: how many
// writes it causes and how long the UI thread spends copying and sending.
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "models/data.h"
#include "models/experiment.h"
#include "platform/runtime/runtime.h"
#include "utils/experiment_saver.h"

namespace kst {
namespace {

namespace fs = std::filesystem;

// A temporary folder removed at exit.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "kst-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// 10 folders of 10 subfolders of 50 images each (5,000 files), plus a
// non-image file in every subfolder.
const fs::path& scan_workspace() {
    static BenchFolder folder;
    static const bool made = [] {
        for (int a = 0; a < 10; ++a) {
            for (int b = 0; b < 10; ++b) {
                const fs::path sub = folder.path() / ("plate" + std::to_string(a)) / ("run" + std::to_string(b));
                fs::create_directories(sub);
                std::ofstream(sub / "notes.txt") << "x";
                for (int i = 0; i < 50; ++i) std::ofstream(sub / ("gel" + std::to_string(i) + ".tif"));
            }
        }
        return true;
    }();
    (void)made;
    return folder.path();
}

// The bytes of the records a scan makes: the image records and their paths.
std::size_t scan_payload_bytes() { return 5000 * (sizeof(ImageData) + 24); }

void BM_ScanBaselineMemcpy(benchmark::State& state) { bench::run_memcpy_baseline(state, scan_payload_bytes()); }

void BM_ScanWorkspace(benchmark::State& state) {
    const fs::path& root = scan_workspace();
    std::size_t found = 0;
    for (auto _ : state) {
        Data data;
        if (!data.update_from_dir(root)) state.SkipWithError("scan failed");
        found = data.images.size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["images"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scan_payload_bytes()));
}

std::size_t snapshot_payload_bytes(const Experiment& e) {
    return e.data.images.size() * (64 + e.data.images.front().lanes.size() * (sizeof(Lane) + sizeof(Intensity) + 32));
}

void BM_SnapshotBaselineMemcpy(benchmark::State& state) {
    BenchFolder folder;
    bench::run_memcpy_baseline(state, snapshot_payload_bytes(bench::measured_experiment(200, 24, folder.path())));
}

// One iteration: 1,000 snapshots sent as fast as the UI thread can copy and
// send them; the manual time is the sending alone. The task is then let
// finish and its results (one per write) are counted.
void BM_SnapshotBurst(benchmark::State& state) {
    BenchFolder folder;
    Experiment experiment = bench::measured_experiment(200, 24, folder.path());
    runtime::Runtime runtime;
    auto entered = runtime.enter();
    double writes = 0;
    for (auto _ : state) {
        experiment_saver::ExperimentSaveChannels channels = experiment_saver::start_save_task();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 1000; ++i) {
            experiment.metadata.name = "burst " + std::to_string(i);
            if (!channels.snapshot_sender.send(experiment)) state.SkipWithError("save task gone");
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        { auto done = std::move(channels.snapshot_sender); }
        while (auto result = channels.result_receiver.recv()) writes += 1;
    }
    state.counters["writes_per_burst"] = benchmark::Counter(writes / static_cast<double>(state.iterations()));
    state.counters["send_us"] = benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 1000 * snapshot_payload_bytes(experiment)));
}

BENCHMARK(BM_ScanBaselineMemcpy);
BENCHMARK(BM_ScanWorkspace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotBaselineMemcpy);
BENCHMARK(BM_SnapshotBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace kst
