#pragma once

#include <string>

#include "platform/uuid.h"

namespace kst::widgets {

// The metadata editor of the experiment view: shows the experiment's UUID
// and edits its name and description in place.
struct MetadataManager {
    const Uuid& uuid;
    std::string& name;
    std::string& description;

    void ui();
};

}  // namespace kst::widgets
