// The application state's bookkeeping of one frame with an open experiment
// of 100 images x 24 measured lanes (hash, undo-history feed, stored text),
// beside a memcpy of a 12 MP grey image.
#include <cstdint>

#include "bench_support.h"
#include "models/app.h"

namespace kst {
namespace {

constexpr std::size_t kGrayImageBytes = std::size_t{4000} * 3000;

// A state with the experiment open, its save channel's far end kept here.
struct OpenState {
    AppState state;
    runtime::Receiver<Experiment> saved;
    state::Store store{"/nonexistent/kestrane-state.txt"};
    double input_time = 0.0;

    OpenState() : saved(make_channel()) {
        state.current_experiment = bench::measured_experiment(100, 24);
        state.current_experiment_metadata = state.current_experiment->metadata;
        state.load_state = AppLoadState::Loaded;
        frame();  // the first frame sends the opened experiment and takes the first undo point
        (void)saved.try_recv();
    }

    void frame() {
        state.on_update_start(time::now_utc());
        input_time += 0.016;
        state.on_update_end(input_time, &store, time::now_utc());
    }

private:
    runtime::Receiver<Experiment> make_channel() {
        auto [sender, receiver] = runtime::channel<Experiment>();
        state.save_sender = std::move(sender);
        return std::move(receiver);
    }
};

// The common frame: nothing changed, so nothing is copied or sent.
void BM_FrameBookkeepingUnchanged(benchmark::State& bench_state) {
    OpenState open;
    for (auto _ : bench_state) open.frame();
}

// A frame after an edit: the experiment is copied for the save task and the
// undo history follows the change.
void BM_FrameBookkeepingAfterAnEdit(benchmark::State& bench_state) {
    OpenState open;
    std::uint32_t edit = 0;
    for (auto _ : bench_state) {
        open.state.current_experiment->data.images[0].lanes[0].roi->x = ++edit % 1000;
        open.frame();
        benchmark::DoNotOptimize(open.saved.try_recv());
    }
}

void BM_FrameBaselineMemcpyGray12MP(benchmark::State& bench_state) { bench::run_memcpy_baseline(bench_state, kGrayImageBytes); }

BENCHMARK(BM_FrameBaselineMemcpyGray12MP);
BENCHMARK(BM_FrameBookkeepingUnchanged);
BENCHMARK(BM_FrameBookkeepingAfterAnEdit);

}  // namespace
}  // namespace kst
