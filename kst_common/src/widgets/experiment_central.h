#pragma once

#include "models/experiment.h"

namespace kst::widgets {

// The central view of the open experiment: the metadata editor or the image
// workspace of the shown image, as the experiment's tab says. It releases
// the pixels of the image shown before and recalculates the shown image
// whenever the image workspace changed it.
struct ExperimentCentral {
    Experiment& experiment;

    void ui();
};

}  // namespace kst::widgets
