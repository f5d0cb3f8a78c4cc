/*
 * Checks the on/off feature switch and the text form of GlobalAppSettings. The switch tests read
 * and change AiBandDetection through the settings functions, which go through the
 * GLOBAL_APP_SETTINGS lock. The text tests pass settings through notation Reader and Writer to
 * check which inputs are accepted, which are rejected, and what each becomes.
 */
#include "models/settings.h"

#include <gtest/gtest.h>

namespace kst {
namespace {

// Parses the text as one whole settings record; on rejected text the result tests false and its
// error() holds the message.
notation::Result<GlobalAppSettings> read_settings(std::string_view text) {
    notation::Reader reader(text);
    return GlobalAppSettings::deserialize(reader);
}

// Marks the current test failed if serialize reports failure, yet still returns whatever the
// writer holds.
std::string write_settings(const GlobalAppSettings& settings) {
    notation::Writer writer;
    EXPECT_TRUE(settings.serialize(writer));
    return writer.output();
}

TEST(FeatureSwitch, IsOnAtFirstUseAndFollowsTheLastChange) {
    EXPECT_TRUE(settings::feature_enabled(Feature::AiBandDetection));
    settings::set_feature_enabled(Feature::AiBandDetection, false);
    EXPECT_FALSE(settings::feature_enabled(Feature::AiBandDetection));
    settings::set_feature_enabled(Feature::AiBandDetection, true);
    EXPECT_TRUE(settings::feature_enabled(Feature::AiBandDetection));
}

// While the test holds the lock, feature_enabled cannot take it and reports off. The set call is
// dropped, not kept for later, so after release the switch is still on.
TEST(FeatureSwitch, ABusyLockReadsAsOffAndLosesTheChange) {
    {
        auto held = GLOBAL_APP_SETTINGS().try_lock();
        ASSERT_TRUE(held);
        EXPECT_FALSE(settings::feature_enabled(Feature::AiBandDetection));
        settings::set_feature_enabled(Feature::AiBandDetection, false);
    }
    EXPECT_TRUE(settings::feature_enabled(Feature::AiBandDetection));
}

// With no entry in the map, a feature counts as off; it does not fall back to its default of on.
TEST(FeatureSwitch, AFeatureMissingFromTheMapIsOff) {
    GLOBAL_APP_SETTINGS().lock()->features.clear();
    EXPECT_FALSE(settings::feature_enabled(Feature::AiBandDetection));
}

TEST(GlobalAppSettingsText, WritesTheSwitchAndItsLogForm) {
    GlobalAppSettings settings;
    EXPECT_EQ(write_settings(settings), "(features:{AiBandDetection:true})");
    EXPECT_EQ(to_log_text(settings), "GlobalAppSettings { features: {AiBandDetection: true} }");
    settings.features[Feature::AiBandDetection] = false;
    EXPECT_EQ(write_settings(settings), "(features:{AiBandDetection:false})");
    EXPECT_EQ(fmt::format("{}", GlobalAppSettings{.features = {}}), "GlobalAppSettings { features: {} }");
}

// Here "()" gets the default, a leading type name and a trailing comma are allowed, and an empty
// map stays empty. A repeated key keeps its later value, and an unknown field is skipped.
TEST(GlobalAppSettingsText, ReadsDefaultsEmptyMapsAndTheLaterEntry) {
    struct Case {
        std::string_view text;
        std::map<Feature, bool> features;
    };
    const Case cases[] = {
        {"()", {{Feature::AiBandDetection, true}}},
        {"GlobalAppSettings(features:{AiBandDetection:false},)", {{Feature::AiBandDetection, false}}},
        {"(features:{})", {}},
        {"(features:{AiBandDetection:false,AiBandDetection:true})", {{Feature::AiBandDetection, true}}},
        {"(other:\"x\",features:{AiBandDetection:false})", {{Feature::AiBandDetection, false}}},
    };
    for (const Case& c : cases) {
        const auto read = read_settings(c.text);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(read->features, c.features) << c.text;
    }
    EXPECT_EQ(write_settings(*read_settings("(features:{})")), "(features:{})");
}

// Each text breaks one rule: a repeated field, an unknown feature, a number for a bool, an
// unclosed record, a wrong type name.
TEST(GlobalAppSettingsText, RejectsRepeatsUnknownFeaturesAndWrongValues) {
    const std::string_view texts[] = {
        "(features:{},features:{})",
        "(features:{Other:true})",
        "(features:{AiBandDetection:1})",
        "(features:{AiBandDetection:true)",
        "AppStats(features:{})",
    };
    for (std::string_view text : texts) EXPECT_FALSE(read_settings(text)) << text;
    EXPECT_EQ(read_settings("(features:{Other:true})").error().text(), "unknown feature `Other`, expected `AiBandDetection`");
}

}  // namespace
}  // namespace kst
