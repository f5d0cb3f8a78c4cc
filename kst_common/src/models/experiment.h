#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "models/analysis.h"
#include "models/data.h"
#include "models/design.h"
#include "models/experiment_metadata.h"
#include "models/tab.h"
#include "platform/siphash.h"

namespace kst {

// One experiment, which is one workspace folder; stored as the experiment file.
struct Experiment {
    TabState current_tab;
    ExperimentMetadata metadata;
    Design design;
    Data data;
    Analysis analysis;
    std::optional<std::filesystem::path> state_file;  // without it the experiment cannot be saved

    friend bool operator==(const Experiment&, const Experiment&) = default;
};

// Feeds the metadata, the tab state and the images; not design, analysis or
// state_file.
void hash(const Experiment& experiment, SipHasher13& hasher);

// The finished change-detection hash of one value, from a fresh hasher.
template <typename T>
std::uint64_t hash_value(const T& value) {
    SipHasher13 hasher;
    hash(value, hasher);
    return hasher.finish();
}

}  // namespace kst
