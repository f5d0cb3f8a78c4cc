/*
 * Converts an Experiment to and from the compact JSON text of the experiment file. Each stored
 * record type has a Shape that lists its record name and its keys in order, each paired with a
 * member pointer. The writer and the reader both walk that same tuple, so a field added to a Shape
 * is written and read with no other change. Enumerations are stored by name through the Names
 * tables. Writing reserves an estimated size first. Reading hands json::read_record the key array
 * and a callback that reads the field at a given index.
 */
#include "models/experiment_json.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/json/reader.h"
#include "platform/json/record_reader.h"
#include "platform/json/writer.h"
#include "platform/text_escape.h"

namespace kst {
namespace {

using json::Reader;
using json::Writer;

// --- the stored form of every record: its name and its keys in order

template <typename Record, typename Member>
struct Field {
    // The stored key. Its position in the Shape tuple is also the index that read_record passes
    // back to the callback and the bit it sets in the seen mask.
    std::string_view key;
    Member Record::*member;
};

// Deduces Record and Member from the member pointer, so the Shape tuples below need no template
// arguments.
template <typename Record, typename Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member) {
    return {key, member};
}

template <typename Record>
struct Shape;

// workspace_lock is not listed, so it is never written, and a read experiment keeps a default lock
// until load_or_create moves one in.
template <>
struct Shape<Experiment> {
    static constexpr std::string_view name = "struct Experiment";
    static constexpr std::tuple fields{
        field("current_tab", &Experiment::current_tab), field("metadata", &Experiment::metadata),
        field("design", &Experiment::design),           field("data", &Experiment::data),
        field("analysis", &Experiment::analysis),       field("state_file", &Experiment::state_file)};
};

template <>
struct Shape<TabState> {
    static constexpr std::string_view name = "struct TabState";
    static constexpr std::tuple fields{field("ind", &TabState::ind), field("category", &TabState::category),
                                       field("last_ind", &TabState::last_ind),
                                       field("last_category", &TabState::last_category)};
};

template <>
struct Shape<ExperimentMetadata> {
    static constexpr std::string_view name = "struct ExperimentMetadata";
    static constexpr std::tuple fields{
        field("uuid", &ExperimentMetadata::uuid), field("name", &ExperimentMetadata::name),
        field("description", &ExperimentMetadata::description), field("workspace", &ExperimentMetadata::workspace)};
};

// An empty tuple is written as an empty object; when read, any keys it has are unknown and
// skipped.
template <>
struct Shape<Design> {
    static constexpr std::string_view name = "struct Design";
    static constexpr std::tuple<> fields{};
};

template <>
struct Shape<Analysis> {
    static constexpr std::string_view name = "struct Analysis";
    static constexpr std::tuple<> fields{};
};

template <>
struct Shape<Data> {
    static constexpr std::string_view name = "struct Data";
    static constexpr std::tuple fields{field("images", &Data::images)};
};

// Only these five members are stored; any other member of ImageData comes back at its default
// after a read.
template <>
struct Shape<ImageData> {
    static constexpr std::string_view name = "struct ImageData";
    static constexpr std::tuple fields{
        field("name", &ImageData::name), field("rel_path", &ImageData::rel_path),
        field("associated_control_image", &ImageData::associated_control_image),
        field("settings", &ImageData::settings), field("lanes", &ImageData::lanes)};
};

template <>
struct Shape<ImageSettings> {
    static constexpr std::string_view name = "struct ImageSettings";
    static constexpr std::tuple fields{field("invert", &ImageSettings::invert),
                                       field("quantification_method", &ImageSettings::quantification_method)};
};

template <>
struct Shape<Lane> {
    static constexpr std::string_view name = "struct Lane";
    static constexpr std::tuple fields{field("is_control", &Lane::is_control), field("settings", &Lane::settings),
                                       field("background_threshold", &Lane::background_threshold),
                                       field("roi", &Lane::roi)};
};

template <>
struct Shape<LaneSettings> {
    static constexpr std::string_view name = "struct LaneSettings";
    static constexpr std::tuple fields{
        field("is_open", &LaneSettings::is_open),
        field("background_detection_method", &LaneSettings::background_detection_method)};
};

template <>
struct Shape<Region> {
    // id has to stay the first field: the reader for optional regions tests bit 0 of the seen
    // mask, and a static_assert there checks this order.
    static constexpr std::string_view name = "struct Region";
    static constexpr std::tuple fields{field("id", &Region::id),         field("x", &Region::x),
                                       field("y", &Region::y),           field("width", &Region::width),
                                       field("height", &Region::height), field("intensity", &Region::intensity)};
};

template <>
struct Shape<Intensity> {
    static constexpr std::string_view name = "struct Intensity";
    static constexpr std::tuple fields{
        field("raw_summed", &Intensity::raw_summed),
        field("background", &Intensity::background),
        field("pixel_count", &Intensity::pixel_count),
        field("loading_factor", &Intensity::loading_factor),
        field("internal_factors", &Intensity::internal_factors),
        field("loading_adjusted_internal_factors", &Intensity::loading_adjusted_internal_factors)};
};

// Any type with a Shape specialisation is stored as a JSON object.
template <typename T>
concept Record = requires { Shape<T>::fields; };

// The keys in tuple order, built at compile time; for Region this gives id, x, y, width, height,
// intensity.
template <Record R>
constexpr auto keys_of() {
    return std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
                      Shape<R>::fields);
}

// --- enumerations: stored by name

template <typename Enum>
struct Names;

template <>
struct Names<TabCategory> {
    // Reading accepts only the names of the values in this list, so an enumerator left out of it
    // could be written but not read back.
    static constexpr std::array values{TabCategory::Metadata, TabCategory::Design, TabCategory::Data,
                                       TabCategory::Analysis, TabCategory::Settings};
    static constexpr auto name_of = tab_category_name;
};

template <>
struct Names<QuantificationMethod> {
    static constexpr std::array values{QuantificationMethod::ReferenceROIExtrapolation};
    static constexpr auto name_of = quantification_method_name;
};

template <>
struct Names<BackgroundDetectionMethod> {
    static constexpr std::array values{BackgroundDetectionMethod::None, BackgroundDetectionMethod::AutoOtsuImage,
                                       BackgroundDetectionMethod::MedianPixelsAroundROITopAndBottom};
    static constexpr auto name_of = background_detection_method_name;
};

template <typename T>
concept Enumeration = requires { Names<T>::values; };

// Built once per enumeration on first use. Entry i is the name of values[i], which lets
// read_variant map a matched name to its value by index.
template <Enumeration E>
const auto& names_of() {
    static const auto names = [] {
        std::array<std::string_view, Names<E>::values.size()> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = Names<E>::name_of(Names<E>::values[i]);
        return out;
    }();
    return names;
}

// --- writing

constexpr std::string_view kInvalidPath = "path contains invalid UTF-8 characters";
constexpr std::string_view kInvalidText = "text contains invalid UTF-8 characters";

// Booleans and numbers go straight to the writer with no checks of their own.
void write_value(Writer& w, bool value) { w.boolean(value); }
void write_value(Writer& w, std::uint32_t value) { w.unsigned_integer(value); }
void write_value(Writer& w, std::uint64_t value) { w.unsigned_integer(value); }
void write_value(Writer& w, double value) { w.real(value); }
void write_value(Writer& w, const Uuid& value) { w.string(value.to_string()); }

// A text the reader would refuse is never written: the save fails instead of
// leaving an experiment file that cannot be opened again.
void write_value(Writer& w, const std::string& text) {
    // fail records the error and the string is still emitted; write_experiment_json checks the
    // writer's error only after the whole experiment has been written.
    if (!is_valid_utf8(text)) w.fail(std::string(kInvalidText));
    w.string(text);
}

void write_value(Writer& w, const std::filesystem::path& path) {
    // The native string is checked as bytes, the same bytes the reader later turns back into a
    // path.
    if (!is_valid_utf8(path.native())) w.fail(std::string(kInvalidPath));
    w.string(path.native());
}

template <Enumeration E>
void write_value(Writer& w, E value) {
    w.string(Names<E>::name_of(value));
}

// std::optional and OptionalBox.
template <typename T>
concept Optional = requires(const T& value) {
    value.has_value();
    *value;
};

// Declared ahead so the record, list and optional overloads can call one another at any depth, as
// with a lane's optional region inside an image's list.
template <typename T>
void write_value(Writer& w, const std::vector<T>& list);
template <Optional T>
void write_value(Writer& w, const T& value);

template <Record R>
void write_value(Writer& w, const R& record) {
    w.begin_object();
    // The fold writes each key and then its value in Shape order, so the output keys follow record
    // order.
    std::apply([&](const auto&... f) { ((w.key(f.key), write_value(w, record.*f.member)), ...); }, Shape<R>::fields);
    w.end_object();
}

template <typename T>
void write_value(Writer& w, const std::vector<T>& list) {
    w.begin_array();
    for (const T& item : list) write_value(w, item);
    w.end_array();
}

// An absent value is null.
template <Optional T>
void write_value(Writer& w, const T& value) {
    if (value.has_value()) {
        write_value(w, *value);
    } else {
        w.null();
    }
}

// A generous bound on the text of one image (its lanes and control copies
// included). Reserving it up front spares the text's growth, whose copies
// and fresh pages cost more than the writing itself; reserved pages that are
// never written cost nothing.
std::size_t estimated_size(const ImageData& image) {
    constexpr std::size_t kImage = 512;  // keys, settings and escapes of one image
    constexpr std::size_t kLane = 512;   // keys and numbers of one lane with its region and intensity
    constexpr std::size_t kFactor = 32;  // the longest real and its comma
    // The factor 6 allows every byte to become a six-character escape. For example, an 8-byte
    // name, a 20-byte path and 3 lanes without intensity give 512 + 6·28 + 3·512 = 2216.
    std::size_t size = kImage + 6 * (image.name.size() + image.rel_path.native().size());
    for (const Lane& lane : image.lanes) {
        size += kLane;
        if (lane.roi && lane.roi->intensity) {
            const Intensity& intensity = *lane.roi->intensity;
            size += kFactor * (intensity.internal_factors.size() + intensity.loading_adjusted_internal_factors.size());
        }
    }
    // The loading-control copy is itself a full image, so its own estimate is added recursively.
    if (image.associated_control_image) size += estimated_size(*image.associated_control_image);
    return size;
}

std::size_t estimated_size(const Experiment& experiment) {
    const auto path_size = [](const std::optional<std::filesystem::path>& path) {
        return path ? path->native().size() : 0;
    };
    // 1024 covers the experiment's own keys, tab state and uuid; the texts that may be escaped are
    // counted six times, as for images.
    std::size_t size = 1024 + 6 * (experiment.metadata.name.size() + experiment.metadata.description.size() +
                                   path_size(experiment.metadata.workspace) + path_size(experiment.state_file));
    for (const ImageData& image : experiment.data.images) size += estimated_size(image);
    return size;
}

// --- reading

bool read_null(Reader& r) {
    json::Token token;
    // Reads the rest of the literal; the caller has only peeked at the 'n'.
    return r.read_token(token);  // the caller has seen the 'n'; this checks the rest of "null"
}

bool read_value(Reader& r, bool& out) { return r.read_bool(out); }

bool read_value(Reader& r, std::uint32_t& out) {
    std::uint64_t value = 0;
    // Read as 64 bits with the 32-bit maximum as the limit, so a larger number is a read error
    // rather than a wrapped value, and the cast below cannot lose bits.
    if (!r.read_unsigned(value, std::numeric_limits<std::uint32_t>::max(), "u32")) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

bool read_value(Reader& r, std::uint64_t& out) {
    return r.read_unsigned(out, std::numeric_limits<std::uint64_t>::max(), "u64");
}

bool read_value(Reader& r, std::string& out) {
    std::string_view text;
    if (!r.read_string(text, "a string")) return false;
    out.assign(text);
    return true;
}

bool read_value(Reader& r, std::filesystem::path& out) {
    std::string_view text;
    if (!r.read_string(text, "path string")) return false;
    // The path is built directly from the file's UTF-8 text.
    out = std::filesystem::path(text);
    return true;
}

bool read_value(Reader& r, Uuid& out) {
    std::string_view text;
    if (!r.read_string(text, "a UUID string")) return false;
    auto parsed = Uuid::parse(text);
    // The parser's own message becomes a data error on the reader, and that is what
    // read_experiment_json returns.
    if (!parsed) return r.fail_data("UUID parsing failed: " + parsed.error());
    out = *parsed;
    return true;
}

bool read_value(Reader& r, double& out) { return r.read_f64(out); }

// A factor list. The writer writes null for a factor that is not finite,
// which a zero intensity produces (1 divided by 0), so null reads back as
// positive infinity and the rest of the file stays readable.
bool read_value(Reader& r, std::vector<double>& out) {
    // Clearing first makes a list replace the vector's contents. Each element starts as infinity,
    // so a null entry leaves infinity in place.
    out.clear();
    return json::read_list(r, [&] {
        double& value = out.emplace_back(std::numeric_limits<double>::infinity());
        return r.peek() == 'n' ? read_null(r) : r.read_f64(value);
    });
}

template <Enumeration E>
bool read_value(Reader& r, E& out) {
    return json::read_variant(r, names_of<E>(), Names<E>::values, out);
}

template <Record R>
bool read_value(Reader& r, R& record, std::uint32_t* seen = nullptr);
template <Record R>
bool read_value(Reader& r, std::vector<R>& list);
template <typename T>
bool read_value(Reader& r, std::optional<T>& out);
bool read_value(Reader& r, std::optional<Region>& out);
bool read_value(Reader& r, OptionalBox<ImageData>& out);

template <Record R>
bool read_value(Reader& r, R& record, std::uint32_t* seen) {
    // The fold counts i through the fields and reads only the one whose position equals index;
    // index 3 of Region reads width. An index that matches no field leaves ok true.
    static constexpr auto keys = keys_of<R>();
    const auto read_field = [&](std::size_t index) {
        return std::apply(
            [&](const auto&... f) {
                std::size_t i = 0;
                bool ok = true;
                ((i++ == index ? (ok = read_value(r, record.*f.member)) : false), ...);
                return ok;
            },
            Shape<R>::fields);
    };
    // seen may be null; when it is given, the caller learns which keys were present.
    return json::read_record(r, Shape<R>::name, keys, read_field, seen);
}

template <Record R>
bool read_value(Reader& r, std::vector<R>& list) {
    list.clear();
    // Each element is default-constructed in place and then filled, so the vector keeps the file's
    // order.
    return json::read_list(r, [&] { return read_value(r, list.emplace_back()); });
}

// An optional value: null is absent, anything else is read by `read_present`.
template <typename T, typename ReadPresent>
bool read_optional(Reader& r, T& out, ReadPresent&& read_present) {
    // Any first character other than n goes to read_present, which reports a wrong token itself.
    if (r.peek() != 'n') return read_present();
    // The value is reset before the rest of the literal is checked, so a malformed null still
    // leaves the value absent while returning false.
    out.reset();
    return read_null(r);
}

template <typename T>
bool read_value(Reader& r, std::optional<T>& out) {
    // A default value is emplaced and then read over, field by field.
    return read_optional(r, out, [&] { return read_value(r, out.emplace()); });
}

bool read_value(Reader& r, std::optional<Region>& out) {
    return read_optional(r, out, [&] {
        // The id is drawn only when the file has none: drawing one for every
        // region read would cost a system call each.
        Region& region =
            out.emplace(Region{.id = Uuid{}, .x = 0, .y = 0, .width = 0, .height = 0, .intensity = std::nullopt});
        constexpr std::size_t kIdField = 0;
        static_assert(keys_of<Region>()[kIdField] == "id");
        std::uint32_t seen = 0;
        if (!read_value(r, region, &seen)) return false;
        // Bit 0 is clear only when the record had no id key; the region then gets a freshly drawn
        // random id.
        if ((seen >> kIdField & 1U) == 0) region.id = Uuid::new_v4();
        return true;
    });
}

bool read_value(Reader& r, OptionalBox<ImageData>& out) {
    return read_optional(r, out, [&] {
        // The image is read into a local and moved in only on success, so a failed read leaves out
        // unchanged.
        ImageData image;
        if (!read_value(r, image)) return false;
        out = std::move(image);
        return true;
    });
}

}  // namespace

std::expected<void, JsonError> write_experiment_json(const Experiment& experiment, std::string& text) {
    // The writer takes over the caller's buffer together with the size estimate, and take hands
    // the buffer back.
    Writer writer(std::move(text), estimated_size(experiment));
    write_value(writer, experiment);
    // The buffer is returned even on failure, so the save task keeps its memory for the next save.
    text = writer.take();
    if (writer.error()) return std::unexpected(*writer.error());
    return {};
}

std::expected<std::string, JsonError> write_experiment_json(const Experiment& experiment) {
    std::string text;
    if (auto written = write_experiment_json(experiment, text); !written) return std::unexpected(written.error());
    return text;
}

std::expected<Experiment, JsonError> read_experiment_json(std::string_view text) {
    Reader reader(text);
    Experiment experiment;
    // finish must also succeed after the top-level record. Either failure returns the error the
    // reader recorded.
    if (!read_value(reader, experiment) || !reader.finish()) return std::unexpected(reader.error());
    return experiment;
}

}  // namespace kst
