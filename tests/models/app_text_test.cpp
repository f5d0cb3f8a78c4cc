// The stored text of the application state and the hand-over of the feature
// switches that rides on it.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "models/app.h"
#include "models/settings.h"
#include "platform/log/capture.h"
#include "platform/state/store.h"
#include "support/sample_records.h"

namespace kst {
namespace {

using namespace std::chrono;

// The log target that AppState's debug and error records are matched against.
constexpr std::string_view kTarget = "kst_common::models::app";
// What a default AppStats writes under the fixture clock in 2025.
constexpr std::string_view kDefaultStats =
    "(last_start_year:2025,runtime_hrs:0.0,new_experiment_count:0,new_image_count:0,opened_experiment_count:0,"
    "opened_image_count:0)";

// Each test reads and writes AppState text against the process-wide feature switch, under a manual
// clock and with a log capture.
class AppStateText : public ::testing::Test {
protected:
    // Every test starts with the switch on, as at first use.
    void SetUp() override { settings::set_feature_enabled(Feature::AiBandDetection, true); }

    static std::string write(const AppState& state) {
        notation::Writer writer;
        // Writing must succeed for the returned text to mean anything.
        EXPECT_TRUE(state.serialize(writer));
        return writer.output();
    }
    static notation::Result<AppState> read(std::string_view text) {
        notation::Reader reader(text);
        return AppState::deserialize(reader);
    }
    // Reads the process-wide switch that reading AppState hands its settings to.
    static bool switch_on() { return settings::feature_enabled(Feature::AiBandDetection); }

    time::ManualClock clock{sys_days{2025y / June / 1}};
    time::ScopedClock installed{clock};
    log::Capture capture;
};

TEST_F(AppStateText, WritesTheStoredFieldsAndTheSwitchesCompactly) {
    AppState state;
    // The switch value is read from the global settings when the text is written, not taken from
    // the AppState.
    EXPECT_EQ(write(state), "(current_experiment_metadata:None,stats:" + std::string(kDefaultStats) +
                                ",settings:(features:{AiBandDetection:true}))");

    state.current_experiment_metadata = ExperimentMetadata{.uuid = *Uuid::parse("123e4567-e89b-42d3-a456-4266141740ab"),
                                                           .name = "Gel 1",
                                                           .description = "",
                                                           .workspace = "/data/gel 1"};
    settings::set_feature_enabled(Feature::AiBandDetection, false);
    EXPECT_EQ(write(state),
              "(current_experiment_metadata:Some((uuid:\"123e4567-e89b-42d3-a456-4266141740ab\",name:\"Gel 1\","
              "description:\"\",workspace:Some(\"/data/gel 1\"))),stats:" +
                  std::string(kDefaultStats) + ",settings:(features:{AiBandDetection:false}))");
    // Neither write logs anything.
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(AppStateText, ABusySettingsLockWritesTheDefaultSwitchesWithAWarning) {
    settings::set_feature_enabled(Feature::AiBandDetection, false);
    const AppState state;
    // Holding the settings lock makes serialize unable to read the switches.
    auto held = GLOBAL_APP_SETTINGS().try_lock();
    ASSERT_TRUE(held);
    for (int write_count = 1; write_count <= 2; ++write_count) {
        // Each write falls back to the default true and logs one warning. The count rises by one
        // per write.
        EXPECT_TRUE(write(state).ends_with(",settings:(features:{AiBandDetection:true}))"));
        EXPECT_EQ(capture.count("Failed to acquire lock on app settings, serializing default. Preferences may be lost."),
                  static_cast<std::size_t>(write_count));
    }
    EXPECT_FALSE((*held)->features.at(Feature::AiBandDetection)) << "writing never changes the held value";
}

TEST_F(AppStateText, AWorkspaceThatIsNotUtf8FailsTheWriteAndTheStoreKeepsItsText) {
    AppState state;
    // The byte 0xff is not valid UTF-8, so the workspace path cannot be written as text.
    state.current_experiment_metadata = test::metadata_in(std::filesystem::path("/data/\xff"));
    notation::Writer writer;
    EXPECT_FALSE(state.serialize(writer));

    state::Store store("/nonexistent/kestrane-state.txt");
    store.set_string(kAppStateKey, "(previous)");
    store.set(kAppStateKey, state);
    // A failed write leaves the store's earlier text in place.
    EXPECT_EQ(store.get_string(kAppStateKey), "(previous)");
    // The failure logs exactly one record.
    EXPECT_EQ(capture.records().size(), 1u);
}

TEST_F(AppStateText, ReadsTheStoredFieldsInAnyOrderAndSkipsUnknownKeys) {
    struct Case {
        const char* text;
        bool metadata;  // Some(...) with the workspace /w
        std::uint64_t opened;
        bool switch_on;
    };
    // Accepted forms: no type name or AppState; keys in either order; unknown keys of any kind,
    // skipped; a repeated stats entry, where the later one wins; spaces and trailing commas.
    const Case cases[] = {
        {"()", false, 0, true},
        {"AppState()", false, 0, true},
        {"(current_experiment_metadata:Some((workspace:Some(\"/w\"))),stats:(opened_image_count:4),"
         "settings:(features:{AiBandDetection:false}))",
         true, 4, false},
        {"(settings:(features:{AiBandDetection:false}),stats:(opened_image_count:4),"
         "current_experiment_metadata:Some((workspace:Some(\"/w\"))))",
         true, 4, false},
        {"(theme:(dark:true),note:\"x\",count:3,list:[1,2],stats:(opened_image_count:4))", false, 4, true},
        {"(stats:(opened_image_count:1),stats:(opened_image_count:4))", false, 4, true},
        {" ( stats : ( opened_image_count : 4 , ) , ) ", false, 4, true},
    };
    for (const Case& c : cases) {
        // The switch is set opposite to the expected result, so each read must hand its own value
        // over. With no settings entry, the default true is handed over.
        settings::set_feature_enabled(Feature::AiBandDetection, !c.switch_on);
        auto state = read(c.text);
        ASSERT_TRUE(state) << c.text;
        EXPECT_EQ(state->current_experiment_metadata.has_value(), c.metadata) << c.text;
        if (c.metadata) {
            EXPECT_EQ(state->current_experiment_metadata->workspace, std::filesystem::path("/w"));
        }
        EXPECT_EQ(state->stats.opened_image_count, c.opened) << c.text;
        // The year is not in any of these texts and comes from the clock. current_experiment and
        // load_state are not read from the text.
        EXPECT_EQ(state->stats.last_start_year, 2025) << c.text;
        EXPECT_EQ(switch_on(), c.switch_on) << c.text;
        EXPECT_FALSE(state->current_experiment.has_value());
        EXPECT_EQ(state->load_state, AppLoadState::NothingLoaded);
    }
}

TEST_F(AppStateText, ReadingLogsTheSettingsItHandsOver) {
    ASSERT_TRUE(read("()"));
    // With no settings entry, reading logs None and then updates the global settings with the
    // default.
    EXPECT_TRUE(capture.contains(log::Level::debug, kTarget, "Deserializing AppState with settings: None"));
    EXPECT_TRUE(capture.contains(log::Level::debug, kTarget,
                                 "Updating global app settings: GlobalAppSettings { features: {AiBandDetection: true} }"));
    capture.clear();
    ASSERT_TRUE(read("(settings:(features:{AiBandDetection:false}))"));
    EXPECT_TRUE(capture.contains(log::Level::debug, kTarget,
                                 "Deserializing AppState with settings: Some(GlobalAppSettings { features: "
                                 "{AiBandDetection: false} })"));
}

TEST_F(AppStateText, AFailureInsideAnEntryFailsTheWholeTextAndLeavesTheSwitches) {
    settings::set_feature_enabled(Feature::AiBandDetection, false);
    // One case each: an unknown feature, a negative count after a good settings entry, a bad uuid
    // before the settings, a repeated year, text cut off inside an entry, a list, and empty text.
    for (const char* text : {
             "(settings:(features:{AiBandDetection:false,Colour:true}))",
             "(settings:(features:{AiBandDetection:false}),stats:(opened_image_count:-1))",
             "(current_experiment_metadata:Some((uuid:\"not a uuid\")),settings:(features:{AiBandDetection:true}))",
             "(stats:(last_start_year:2025,last_start_year:2024))",
             "(stats:(opened_image_count:1",  // cut off inside an entry
             "[1,2]",
             "",
         }) {
        capture.clear();
        const auto state = read(text);
        ASSERT_FALSE(state) << text;
        // Every failure gives the same error text and a single error record that starts with the
        // same prefix.
        EXPECT_EQ(state.error().text(), "Failed to deserialize AppState");
        ASSERT_EQ(capture.records().size(), 1u) << text;
        EXPECT_EQ(capture.records()[0].level, log::Level::error);
        EXPECT_TRUE(capture.records()[0].text.starts_with("Failed to deserialize AppState: ")) << text;
        // In every case the switch keeps the false it was set to before reading.
        EXPECT_FALSE(switch_on()) << text;
    }
}

TEST_F(AppStateText, ACutOffOrTrailedTextStillHandsOverItsSwitches) {
    struct Case {
        const char* text;
        bool deserialized;  // the record itself read; the store still rejects trailing text
    };
    const Case cases[] = {
        {"(stats:(opened_image_count:4),settings:(features:{AiBandDetection:false})", false},
        {"(stats:(opened_image_count:4),settings:(features:{AiBandDetection:false}),", false},
        {"(stats:(opened_image_count:4),settings:(features:{AiBandDetection:false})) trailing", true},
        {"(stats:(opened_image_count:4),settings:(features:{AiBandDetection:false}))()", true},
    };
    for (const Case& c : cases) {
        settings::set_feature_enabled(Feature::AiBandDetection, true);
        // Text cut off after a complete settings entry fails to read but still sets the switch to
        // false. Trailing text after the record reads.
        EXPECT_EQ(read(c.text).has_value(), c.deserialized) << c.text;
        EXPECT_FALSE(switch_on()) << c.text;

        settings::set_feature_enabled(Feature::AiBandDetection, true);
        state::Store store("/nonexistent/kestrane-state.txt");
        store.set_string(kAppStateKey, c.text);
        // The store rejects all four texts, including those with trailing text, yet each still
        // hands its switch over.
        EXPECT_FALSE(store.get<AppState>(kAppStateKey).has_value()) << c.text;
        EXPECT_FALSE(switch_on()) << c.text;
    }
}

TEST_F(AppStateText, ABusySettingsLockDropsTheSwitchesReadSilently) {
    auto held = GLOBAL_APP_SETTINGS().try_lock();
    ASSERT_TRUE(held);
    // With the lock held, the read still succeeds, but its switch value is dropped with no update
    // log.
    EXPECT_TRUE(read("(settings:(features:{AiBandDetection:false}))"));
    EXPECT_EQ(capture.count("Updating global app settings: GlobalAppSettings { features: {AiBandDetection: false} }"), 0u);
    // The held settings keep their true value.
    EXPECT_TRUE((*held)->features.at(Feature::AiBandDetection));
}

TEST_F(AppStateText, AStoredStateReadsBackAndTheNextWriteRepeatsIt) {
    AppState state;
    // The name contains quotes, a newline and one space; the workspace path is not ASCII.
    state.current_experiment_metadata = test::metadata_in("/d\u00e9j\u00e0/x", "Gel \"A\"\n");
    state.stats.opened_experiment_count = 3;
    settings::set_feature_enabled(Feature::AiBandDetection, false);
    state::Store store("/nonexistent/kestrane-state.txt");
    store.set(kAppStateKey, state);
    const std::string text = *store.get_string(kAppStateKey);
    EXPECT_EQ(text.front(), '(') << "no type name: " << text;
    // The written text has no type name, and its only space is the one inside the name.
    EXPECT_EQ(std::ranges::count(text, ' '), 1) << "the one space of the name, none outside texts: " << text;

    settings::set_feature_enabled(Feature::AiBandDetection, true);
    // The switch is set to true before reading back, so the false seen afterwards comes from the
    // stored text.
    const std::optional<AppState> restored = store.get<AppState>(kAppStateKey);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->current_experiment_metadata, state.current_experiment_metadata);
    EXPECT_EQ(restored->stats.opened_experiment_count, 3u);
    EXPECT_FALSE(switch_on());
    // The restored state writes exactly the stored text again.
    EXPECT_EQ(write(*restored), text);
}

}  // namespace
}  // namespace kst
