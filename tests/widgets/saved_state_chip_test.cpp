/*
 * One table test checks the chip's look. The label always shows last_saved as local time, and only
 * a change later than the save switches the hover text and colour to the unsaved pair.
 */
#include "widgets/saved_state_chip.h"

#include <string>

#include <gtest/gtest.h>

#include "support/time_zone.h"

namespace kst::widgets {
namespace {

using namespace std::chrono;

const ImVec4 kInformation(0.1F, 0.2F, 0.3F, 1.0F);
const ImVec4 kError(0.9F, 0.1F, 0.1F, 1.0F);

TEST(SavedStateChip, ShowsTheSaveTimeAndWhetherALaterChangeIsUnsaved) {
    struct Case {
        time::UtcTime last_change;
        time::UtcTime last_saved;
        bool unsaved;
    };
    const time::UtcTime saved = sys_days(2024y / March / 5) + 7h + 8min + 9s + 500ms;
    // A change just 1 ms after the save already counts as unsaved, so the comparison is finer than
    // the seconds shown. An equal or earlier change does not count.
    const Case cases[] = {
        {saved, saved, false},                   // a fresh state: both read at start
        {saved - 1s, saved, false},              // the save reported after the change
        {saved + 1ms, saved, true},              // a change after the last save
    };
    // With the zone set to UTC0, local time equals UTC, and the 500 ms part does not appear,
    // giving 07:08:09.
    const test::ScopedTimeZone zone("UTC0");
    for (const Case& c : cases) {
        const SavedStateChip::Look look = SavedStateChip{c.last_change, c.last_saved, kInformation, kError}.look();
        EXPECT_EQ(look.text, "Last Saved: 2024-03-05 07:08:09");
        EXPECT_EQ(std::string(look.hover_text), c.unsaved ? "There are unsaved changes." : "All changes are saved.");
        EXPECT_EQ(look.colour.x, c.unsaved ? kError.x : kInformation.x);
    }
}

}  // namespace
}  // namespace kst::widgets
