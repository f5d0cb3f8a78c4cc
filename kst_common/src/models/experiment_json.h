#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "models/experiment.h"
#include "platform/json/json_error.h"

namespace kst {

// The whole text of the experiment file: compact JSON, every key in record
// order. Fails only for a path that is not valid UTF-8.
std::expected<std::string, JsonError> write_experiment_json(const Experiment& experiment);
// The same text written into `text`, replacing its content but keeping its
// memory: the save task keeps one buffer for all its saves, since a fresh
// buffer of a large experiment's size comes as fresh pages every time.
// On failure `text` holds no usable text.
std::expected<void, JsonError> write_experiment_json(const Experiment& experiment, std::string& text);

// Reads the experiment file's text. Every key is optional and takes its
// default; unknown keys are skipped; a repeated key is an error.
std::expected<Experiment, JsonError> read_experiment_json(std::string_view text);

}  // namespace kst
