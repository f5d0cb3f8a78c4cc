#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/siphash.h"
#include "platform/uuid.h"

namespace kst {

// Identity, name, description and workspace folder of an experiment.
// A default-made record draws a new random UUID.
struct ExperimentMetadata {
    Uuid uuid = Uuid::new_v4();
    std::string name = "New Experiment";
    std::string description;
    std::optional<std::filesystem::path> workspace;

    friend bool operator==(const ExperimentMetadata&, const ExperimentMetadata&) = default;
};

// Feeds uuid, name and description, and the workspace only when present.
void hash(const ExperimentMetadata& metadata, SipHasher13& hasher);

}  // namespace kst
