#include "image_processing/band_detection_model.h"

#include "image_processing/embedded_model.h"
#include "models/alert.h"
#include "platform/log/log.h"

namespace kst {
namespace {

constexpr std::string_view kLogTarget = "kst_common::image_processing::band_detection_model";

}  // namespace

// Never destroyed, so the session is not released at exit: ONNX Runtime's
// own statics are destroyed by then (the library was loaded after this slot
// was made), and the operating system takes the session back with the rest
// of the process.
Guarded<std::optional<onnx::Session>>& BAND_DETECTION_MODEL() {
    static auto* const slot = new Guarded<std::optional<onnx::Session>>{};
    return *slot;
}

Guarded<ModelLoadState>& BAND_DETECTION_MODEL_LOAD_STATE() {
    static Guarded<ModelLoadState> state{ModelLoadState::NotLoaded};
    return state;
}

namespace band_detection_model {

void set_model_load_state(ModelLoadState state) {
    if (auto lock = BAND_DETECTION_MODEL_LOAD_STATE().try_lock()) **lock = state;
}

onnx::SessionConfig session_config() {
    return onnx::SessionConfig{
        .optimization = onnx::c_api::ORT_ENABLE_ALL,
        .intra_op_threads = 4,
        .providers = {"CoreML"},
        .cpu_arena = false,
    };
}

std::expected<void, onnx::OrtError> try_load() {
    if (auto lock = BAND_DETECTION_MODEL().try_lock(); lock && (*lock)->has_value()) {
        log::info(kLogTarget, "Band detection model already loaded");
        return {};
    }
    set_model_load_state(ModelLoadState::Loading);
    log::info(kLogTarget, "Attempting to enable CoreML execution provider for Apple target.");
    auto session = onnx::Session::create(embedded_band_detection_model(), session_config());
    if (!session) {
        log::error(kLogTarget, "Failed to load band detection model: {}", session.error().text());
        alert::add_alert_from_code(AlertCode::ModelLoadFailed);
        set_model_load_state(ModelLoadState::Failed);
        return std::unexpected(session.error());
    }
    log::info(kLogTarget, "Band detection model loaded successfully");
    set_model_load_state(ModelLoadState::Loaded);
    // On the UI thread, the only user of the slot, the lock is always free
    // here; were it busy, the new session would be dropped and the next
    // try_load would build another.
    if (auto lock = BAND_DETECTION_MODEL().try_lock()) **lock = std::move(*session);
    return {};
}

}  // namespace band_detection_model
}  // namespace kst
