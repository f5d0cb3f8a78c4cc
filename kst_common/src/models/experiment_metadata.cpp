/*
 * Gives an experiment record its change-detection hash and its round trip through the notation
 * format. The hasher, the writer and the reader each handle uuid, name, description and workspace
 * in that order. deserialize starts from a default-made record and overwrites only the fields the
 * reader reports, so a field missing from the text keeps its default.
 */
#include "models/experiment_metadata.h"

#include "models/hash_feed.h"

namespace kst {

void hash(const ExperimentMetadata& metadata, SipHasher13& hasher) {
    hash_feed::uuid(hasher, metadata.uuid);
    hash_feed::text(hasher, metadata.name);
    hash_feed::text(hasher, metadata.description);
    // An absent workspace feeds nothing, not even a presence mark, so the hash ends right after
    // the description's 0xFF terminator.
    if (metadata.workspace) hash_feed::path(hasher, *metadata.workspace);
}

notation::Status ExperimentMetadata::serialize(notation::Writer& writer) const {
    writer.begin_record();
    writer.field("uuid").uuid(uuid);
    writer.field("name").string(name);
    writer.field("description").string(description);
    writer.field("workspace").optional(workspace, [&](const std::filesystem::path& path) { writer.path(path); });
    writer.end_record();
    return writer.status();
}

notation::Result<ExperimentMetadata> ExperimentMetadata::deserialize(notation::Reader& reader) {
    ExperimentMetadata metadata;
    const notation::Status read =
        reader.read_record("ExperimentMetadata", [&](std::string_view field) -> notation::Result<bool> {
            if (field == "uuid") return reader.read_into(metadata.uuid);
            if (field == "name") return reader.read_into(metadata.name);
            if (field == "description") return reader.read_into(metadata.description);
            if (field == "workspace") return reader.read_into(metadata.workspace);
            // Returning false tells read_record that the field name is none of these four.
            return false;
        });
    if (!read) return std::unexpected(read.error());
    return metadata;
}

}  // namespace kst
