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

// Reads the experiment file's text. Every key is optional and takes its
// default; unknown keys are skipped; a repeated key is an error.
std::expected<Experiment, JsonError> read_experiment_json(std::string_view text);

}  // namespace kst
