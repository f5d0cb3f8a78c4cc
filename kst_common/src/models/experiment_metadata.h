#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/notation/reader.h"
#include "platform/notation/writer.h"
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

    // (uuid:"...",name:"...",description:"...",workspace:None|Some("..."));
    // fails for a workspace path that is not valid UTF-8.
    [[nodiscard]] notation::Status serialize(notation::Writer& writer) const;
    // Fields left out take the defaults (a new UUID); a repeated field or a
    // text that is not a UUID fails.
    static notation::Result<ExperimentMetadata> deserialize(notation::Reader& reader);

    friend bool operator==(const ExperimentMetadata&, const ExperimentMetadata&) = default;
};

// Feeds uuid, name and description, and the workspace only when present.
void hash(const ExperimentMetadata& metadata, SipHasher13& hasher);

}  // namespace kst
