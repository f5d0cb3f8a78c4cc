/*
 * Turns the two times into the chip's text, colour and hover text for one monospace label.
 */
#include "widgets/saved_state_chip.h"

#include "platform/gui/labels.h"

namespace kst::widgets {

SavedStateChip::Look SavedStateChip::look() const {
    std::string text = "Last Saved: " + time::local_time_text(last_saved);
    // A save at or after the last change counts as saved; equal times show the information colour.
    if (last_saved >= last_change) return {std::move(text), information_colour, "All changes are saved."};
    return {std::move(text), error_colour, "There are unsaved changes."};
}

void SavedStateChip::ui() const { draw(look()); }

void SavedStateChip::draw(const Look& shown) { gui::monospace_label(shown.text, shown.colour, shown.hover_text); }

}  // namespace kst::widgets
