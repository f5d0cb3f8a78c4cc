#include "models/experiment_metadata.h"

#include "models/hash_feed.h"

namespace kst {

void hash(const ExperimentMetadata& metadata, SipHasher13& hasher) {
    hash_feed::uuid(hasher, metadata.uuid);
    hash_feed::text(hasher, metadata.name);
    hash_feed::text(hasher, metadata.description);
    if (metadata.workspace) hash_feed::path(hasher, *metadata.workspace);
}

}  // namespace kst
