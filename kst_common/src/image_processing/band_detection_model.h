#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "platform/guarded.h"
#include "platform/onnx/onnx_runtime.h"

namespace kst {

// The process-wide inference session of the band detection model: empty at
// start, filled by band_detection_model::try_load, never emptied, not even at
// exit. Only ever try-locked; the detection flow holds it for a whole
// inference.
Guarded<std::optional<onnx::Session>>& BAND_DETECTION_MODEL();

// Where loading the band detection model stands.
enum class ModelLoadState : std::uint8_t { NotLoaded = 0, Loading = 1, Loaded = 2, Failed = 3 };

// The model's load state; NotLoaded at start. Written only by
// band_detection_model::set_model_load_state.
Guarded<ModelLoadState>& BAND_DETECTION_MODEL_LOAD_STATE();

namespace band_detection_model {

// Makes sure the session slot holds a session of the embedded model. On
// failure it has already logged the error, queued the warning alert of a
// failed model load and
// set the state to failed; the slot stays empty and the threshold finder
// serves band detection.
std::expected<void, onnx::OrtError> try_load();

// Stores the state when its lock is free and not poisoned; otherwise the
// change is skipped.
void set_model_load_state(ModelLoadState state);

// The session settings: full graph optimisation, 4 intra-op threads, the
// CoreML provider where the platform has it, then the CPU provider without
// its memory arena.
onnx::SessionConfig session_config();

}  // namespace band_detection_model
}  // namespace kst
