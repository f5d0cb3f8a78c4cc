/*
 * Tests WidgetMemory, which keeps two kinds of per-widget value under ImGui ids. Persisted records
 * are keyed by id and type name, stored as text through the type's to_text and from_text, and
 * restored text is parsed only when first read. Temporary values are keyed by id and C++ type and
 * are never stored. It also tests how global and region ids are made, and widget_memory_text,
 * which packs every stored record into one escaped string that restore_widget_memory reads back.
 */
#include "platform/gui/widget_memory.h"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/gui/context.h"
#include "platform/gui/widget_memory_text.h"
#include "platform/log/capture.h"
#include "ui_support/frame_driver.h"

namespace kst::gui {
namespace {

// A persisted record whose text is its number in brackets, e.g. "[7]".
struct Width {
    // kTypeName is the type name written into each stored record, as "Width" in the records below.
    static constexpr std::string_view kTypeName = "Width";
    int value = 0;

    [[nodiscard]] std::string to_text() const { return fmt::format("[{}]", value); }
    static std::expected<Width, std::string> from_text(std::string_view text) {
        // Anything shorter than three characters, including "[]", or missing either bracket is
        // rejected with the message that the warning test checks.
        if (text.size() < 3 || text.front() != '[' || text.back() != ']') return std::unexpected("not in brackets");
        return Width{std::stoi(std::string(text.substr(1, text.size() - 2)))};
    }
    friend bool operator==(const Width&, const Width&) = default;
};

// Another record type under the same id.
struct Flag {
    static constexpr std::string_view kTypeName = "Flag";
    bool on = false;
    [[nodiscard]] std::string to_text() const { return on ? "on" : "off"; }
    // Any text other than "on" reads as off, so reading a Flag never fails.
    static std::expected<Flag, std::string> from_text(std::string_view text) { return Flag{text == "on"}; }
};

TEST(WidgetMemory, PersistedRecordsAreKeyedByIdAndType) {
    WidgetMemory memory;
    memory.insert_persisted(1, Width{150});
    // Id 1 holds a Width and a Flag side by side, because the type name is part of the key.
    memory.insert_persisted(1, Flag{true});
    memory.insert_persisted(2, Width{200});
    EXPECT_EQ(memory.get_persisted<Width>(1), Width{150});
    EXPECT_EQ(memory.get_persisted<Width>(2), Width{200});
    EXPECT_TRUE(memory.get_persisted<Flag>(1)->on);
    EXPECT_FALSE(memory.get_persisted<Flag>(2).has_value());
    memory.insert_persisted(1, Width{175});
    EXPECT_EQ(memory.get_persisted<Width>(1), Width{175});
}

TEST(WidgetMemory, RestoredTextIsReadAtFirstUseAndWrittenBackInTextForm) {
    WidgetMemory memory;
    // restore takes (id, type name, text) triples; a type no code reads, such as "Unknown", is
    // kept verbatim and written back unchanged.
    memory.restore({{7, "Width", "[212]"}, {8, "Unknown", "(kept:true)"}});
    EXPECT_EQ(memory.get_persisted<Width>(7), Width{212});
    memory.insert_persisted(9, Flag{false});
    EXPECT_EQ(memory.stored_records(),
              (std::vector<StoredRecord>{{7, "Width", "[212]"}, {8, "Unknown", "(kept:true)"}, {9, "Flag", "off"}}));
}

TEST(WidgetMemory, UnreadableTextGivesNothingAWarningAndStaysUntilReplaced) {
    log::Capture capture;
    WidgetMemory memory;
    // "212" has no brackets, so the read yields nothing and logs a warning, but the raw record
    // stays stored until a valid value replaces it.
    memory.restore({{7, "Width", "212"}});
    EXPECT_FALSE(memory.get_persisted<Width>(7).has_value());
    EXPECT_TRUE(capture.contains(log::Level::warn, "kst_common::platform::gui",
                                 "Failed to read Width from widget memory: not in brackets; text: 212"));
    EXPECT_EQ(memory.stored_records(), (std::vector<StoredRecord>{{7, "Width", "212"}}));
    memory.insert_persisted(7, Width{150});
    EXPECT_EQ(memory.stored_records(), (std::vector<StoredRecord>{{7, "Width", "[150]"}}));
}

TEST(WidgetMemory, TemporaryValuesAreNeverPersisted) {
    WidgetMemory memory;
    memory.insert_temp(3, ImVec2(10, 20));
    // An int under the same id as the ImVec2 does not replace it, because temporary values are
    // also keyed by their C++ type.
    memory.insert_temp(3, 5);
    ASSERT_NE(memory.get_temp<ImVec2>(3), nullptr);
    EXPECT_EQ(memory.get_temp<ImVec2>(3)->x, 10.0F);
    EXPECT_EQ(*memory.get_temp<int>(3), 5);
    EXPECT_TRUE(memory.stored_records().empty());
    memory.remove_temp<ImVec2>(3);
    EXPECT_EQ(memory.get_temp<ImVec2>(3), nullptr);
    EXPECT_NE(memory.get_temp<int>(3), nullptr);
}

TEST(WidgetMemory, GlobalIdsIgnoreTheRegionAndRegionIdsDependOnIt) {
    test::FrameDriver driver;
    ImGuiID global_a = 0;
    ImGuiID global_b = 0;
    ImGuiID region_a = 0;
    ImGuiID region_b = 0;
    driver.frame([&] {
        ImGui::Begin("A");
        global_a = global_id("page_ui_state");
        region_a = region_id("image_tool_panel_ui_state");
        ImGui::End();
        ImGui::Begin("B");
        global_b = global_id("page_ui_state");
        region_b = region_id("image_tool_panel_ui_state");
        EXPECT_EQ(region_id("image_tool_panel_ui_state"), region_b) << "stable within a region";
        ImGui::End();
    });
    EXPECT_EQ(global_a, global_b);
    EXPECT_NE(region_a, region_b);
    // A new driver starts a new context; global_id still gives the value from the first context.
    test::FrameDriver other;
    EXPECT_EQ(global_id("page_ui_state"), global_a) << "the same in every run";
}

TEST(WidgetMemoryText, RecordsRoundTripThroughOneStoreEntry) {
    WidgetMemory memory;
    memory.restore({{0x1a2b3c4d, "PageUiState", "(show_settings:true)"}, {7, "Some_Type", "(text:\"a\\\"b\")"}});
    const std::string text = widget_memory_text(memory);
    // Each key is the type name, an underscore and the id as eight hex digits; each value is the
    // record text in quotes, with every quote and backslash escaped by a backslash.
    EXPECT_EQ(text, "{Some_Type_00000007:\"(text:\\\"a\\\\\\\"b\\\")\",PageUiState_1a2b3c4d:\"(show_settings:true)\"}");
    WidgetMemory restored;
    restore_widget_memory(restored, text);
    EXPECT_EQ(restored.stored_records(), memory.stored_records());
}

TEST(WidgetMemoryText, AnUnreadableTextRestoresNothingWithAWarning) {
    // Cases: no id suffix, a non-hex id, an empty type name, an unclosed brace and an unquoted
    // value. Each must clear even the earlier "Old" record and log exactly one message.
    for (const std::string_view text : {"{PageUiState:\"()\"}", "{PageUiState_zz:\"()\"}", "{_1:\"()\"}", "[", "{a_1:()}"}) {
        log::Capture capture;
        WidgetMemory memory;
        memory.restore({{1, "Old", "()"}});
        restore_widget_memory(memory, std::string(text));
        EXPECT_TRUE(memory.stored_records().empty()) << text;
        EXPECT_EQ(capture.records().size(), 1u) << text;
    }
}

}  // namespace
}  // namespace kst::gui
