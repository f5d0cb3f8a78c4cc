#include "models/experiment.h"

#include "models/hash_feed.h"

namespace kst {

void hash(const Experiment& experiment, SipHasher13& hasher) {
    hash(experiment.metadata, hasher);
    hash_feed::word(hasher, experiment.current_tab.ind);
    hash_feed::word(hasher, static_cast<std::uint64_t>(experiment.current_tab.category));
    hash_feed::word(hasher, experiment.current_tab.last_ind);
    hash_feed::word(hasher, static_cast<std::uint64_t>(experiment.current_tab.last_category));
    hash_feed::word(hasher, experiment.data.images.size());
    for (const ImageData& image : experiment.data.images) hash(image, hasher);
}

}  // namespace kst
