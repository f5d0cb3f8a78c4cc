/*
 * Names the settings enums and reads and writes the feature switches through the notation Reader
 * and Writer. It also formats the switches for the log and keeps one process-wide guarded copy of
 * them. deserialize starts from the defaults, and read_record calls back once per field name. The
 * features field is parsed by read_features, which walks a map from feature name to boolean. The
 * accessors in settings never block: when the lock is busy they return false or drop the write.
 */
#include "models/settings.h"

#include <optional>

namespace kst {

// The parameter is unnamed because the enum has one value, so every call returns the same name.
std::string_view quantification_method_name(QuantificationMethod) { return "ReferenceROIExtrapolation"; }

std::string_view background_detection_method_name(BackgroundDetectionMethod method) {
    switch (method) {
        case BackgroundDetectionMethod::None: return "None";
        case BackgroundDetectionMethod::AutoOtsuImage: return "AutoOtsuImage";
        case BackgroundDetectionMethod::MedianPixelsAroundROITopAndBottom: return "MedianPixelsAroundROITopAndBottom";
    }
    // This is reached only for a value outside the three enumerators.
    return "None";
}

std::string_view feature_name(Feature) { return "AiBandDetection"; }

namespace {

// This reverses feature_name, and only the one known name matches.
std::optional<Feature> feature_from_name(std::string_view name) {
    if (name == feature_name(Feature::AiBandDetection)) return Feature::AiBandDetection;
    return std::nullopt;
}

notation::Result<std::map<Feature, bool>> read_features(notation::Reader& reader) {
    std::map<Feature, bool> features;
    // Each failing step hands its error back unchanged, so the parse stops at the first failure.
    if (auto begun = reader.begin_map(); !begun) return std::unexpected(begun.error());
    for (;;) {
        const notation::Result<std::optional<std::string_view>> key = reader.next_key();
        if (!key) return std::unexpected(key.error());
        // An empty key, rather than an error, marks the end of the map.
        if (!*key) break;
        const std::optional<Feature> feature = feature_from_name(**key);
        if (!feature) {
            return std::unexpected(reader.error("unknown feature `" + std::string(**key) + "`, expected `AiBandDetection`"));
        }
        const notation::Result<bool> enabled = reader.boolean();
        if (!enabled) return std::unexpected(enabled.error());
        features[*feature] = *enabled;
    }
    if (auto ended = reader.end_map(); !ended) return std::unexpected(ended.error());
    return features;
}

}  // namespace

notation::Status GlobalAppSettings::serialize(notation::Writer& writer) const {
    writer.begin_record().field("features").begin_map();
    for (const auto& [feature, enabled] : features) writer.field(feature_name(feature)).boolean(enabled);
    writer.end_map().end_record();
    return writer.status();
}

notation::Result<GlobalAppSettings> GlobalAppSettings::deserialize(notation::Reader& reader) {
    GlobalAppSettings settings;
    const notation::Status read = reader.read_record("GlobalAppSettings", [&](std::string_view field) -> notation::Result<bool> {
        // Returning false tells read_record that this field is not one this record handles.
        if (field != "features") return false;
        notation::Result<std::map<Feature, bool>> features = read_features(reader);
        if (!features) return std::unexpected(features.error());
        // The parsed map replaces the defaults entirely, so an empty map leaves AiBandDetection
        // absent, and therefore off.
        settings.features = std::move(*features);
        return true;
    });
    if (!read) return std::unexpected(read.error());
    return settings;
}

std::string to_log_text(const GlobalAppSettings& settings) {
    std::string out = "GlobalAppSettings { features: {";
    // The first flag puts ", " only between entries. The entries come out in the map's order, by
    // enum ordinal.
    bool first = true;
    for (const auto& [feature, enabled] : settings.features) {
        if (!first) out += ", ";
        first = false;
        out += feature_name(feature);
        out += enabled ? ": true" : ": false";
    }
    out += "} }";
    return out;
}

Guarded<GlobalAppSettings>& GLOBAL_APP_SETTINGS() {
    // This is made once, on the first call, from a default GlobalAppSettings.
    static Guarded<GlobalAppSettings> settings{GlobalAppSettings{}};
    return settings;
}

namespace settings {

bool feature_enabled(Feature feature) {
    // A busy lock yields no guard, and the feature then reads as off.
    auto lock = GLOBAL_APP_SETTINGS().try_lock();
    if (!lock) return false;
    const auto found = (*lock)->features.find(feature);
    return found != (*lock)->features.end() && found->second;
}

void set_feature_enabled(Feature feature, bool enabled) {
    auto lock = GLOBAL_APP_SETTINGS().try_lock();
    if (!lock) return;
    (*lock)->features[feature] = enabled;
}

}  // namespace settings
}  // namespace kst
