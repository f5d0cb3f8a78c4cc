/*
 * Tests reading and writing the experiment JSON format through `read_experiment_json` and
 * `write_experiment_json`. A worked example must be written byte for byte and read back as an
 * equal value. Table-driven cases pin each read fault's message, line and column, and each
 * alternative input form that is accepted, such as arrays for objects, single-key enum objects and
 * null factors. `RandomExperiments` feeds a seeded write-read-write round trip, with
 * `as_read_back` describing which values change on the way. Further tests cover buffer reuse, the
 * nesting limit, escapes and absent values, and non-UTF-8 paths and texts.
 */
#include "models/experiment_json.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kst {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Parses a literal known to be valid and takes the value directly, without checking the result.
Uuid uuid(std::string_view text) { return *Uuid::parse(text); }

// The experiment of the file format's worked example: one image with one
// measured lane, shown in the Data tab.
Experiment worked_example() {
    Experiment e;
    e.current_tab = TabState{0, TabCategory::Data, 0, TabCategory::Metadata};
    e.metadata.uuid = uuid("123e4567-e89b-42d3-a456-4266141740ab");
    e.metadata.name = "Gel 7";
    e.metadata.workspace = "/Users/lab/gel7";
    ImageData image;
    image.name = "gel.tif";
    image.rel_path = "gel.tif";
    // The lane keeps its default settings, which the expected text shows as `is_open` true and
    // `MedianPixelsAroundROITopAndBottom`; the image's default settings appear as `invert` true.
    Lane lane;
    lane.background_threshold = 37;
    // The numbers agree with each other: 40 × 18 = 720 pixels, and the background 26640 = 37 ×
    // 720.
    lane.roi = Region{uuid("0f8e2b6a-5c3d-4e1f-9a7b-6c5d4e3f2a1c"), 120, 85, 40, 18,
                      Intensity{151200, 26640, 720, std::nullopt, {}, {}}};
    image.lanes.push_back(lane);
    e.data.images.push_back(image);
    e.state_file = "/Users/lab/gel7/123e4567-e89b-42d3-a456-4266141740ab.kst";
    return e;
}

// One line, cut here at value boundaries.
constexpr std::string_view kWorkedExample =
    R"({"current_tab":{"ind":0,"category":"Data","last_ind":0,"last_category":"Metadata"},)"
    R"("metadata":{"uuid":"123e4567-e89b-42d3-a456-4266141740ab","name":"Gel 7","description":"",)"
    R"("workspace":"/Users/lab/gel7"},"design":{},"data":{"images":[{"name":"gel.tif","rel_path":"gel.tif",)"
    R"("associated_control_image":null,"settings":{"invert":true,"quantification_method":"ReferenceROIExtrapolation"},)"
    R"("lanes":[{"is_control":false,"settings":{"is_open":true,"background_detection_method":"MedianPixelsAroundROITopAndBottom"},)"
    R"("background_threshold":37,"roi":{"id":"0f8e2b6a-5c3d-4e1f-9a7b-6c5d4e3f2a1c","x":120,"y":85,"width":40,"height":18,)"
    R"("intensity":{"raw_summed":151200,"background":26640,"pixel_count":720,"loading_factor":null,)"
    R"("internal_factors":[],"loading_adjusted_internal_factors":[]}}}]}]},"analysis":{},)"
    R"("state_file":"/Users/lab/gel7/123e4567-e89b-42d3-a456-4266141740ab.kst"})";

// On failure, the test is marked failed and a default Experiment is returned, so the calling test
// can still go on.
Experiment read_ok(std::string_view text) {
    auto read = read_experiment_json(text);
    EXPECT_TRUE(read.has_value()) << text << "\n" << (read ? "" : read.error().text());
    return read ? *read : Experiment{};
}

// On failure, the test is marked failed and an empty string is returned, so comparisons fail
// instead of crashing.
std::string write_ok(const Experiment& experiment) {
    auto written = write_experiment_json(experiment);
    EXPECT_TRUE(written.has_value()) << (written ? "" : written.error().text());
    return written ? *written : std::string();
}

// The first lane's region of the first image.
const Region& first_region(const Experiment& e) { return *e.data.images.at(0).lanes.at(0).roi; }
// Dereferences both optionals; callers use it only on texts whose first lane has a ROI with an
// intensity.
const Intensity& first_intensity(const Experiment& e) { return *first_region(e).intensity; }

TEST(ExperimentJson, WritesTheWorkedExampleByteForByte) {
    EXPECT_EQ(write_ok(worked_example()), kWorkedExample);
}

TEST(ExperimentJson, ReadsTheWorkedExampleBack) {
    EXPECT_EQ(read_ok(kWorkedExample), worked_example());
}

TEST(ExperimentJson, EveryFaultHasItsMessageAndPosition) {
    struct Case {
        std::string_view input;
        std::string_view message;
        std::size_t line;
        std::size_t column;
    };
    // The position is that of the byte at which the fault is found: the last
    // byte of the token just read, or the byte looked at that does not fit;
    // a text that ends early reports its last byte.
    const Case cases[] = {
        {"", "EOF while parsing a value", 1, 0},
        {"null", "invalid type: null, expected struct Experiment", 1, 4},
        {"{\"current_tab\":{\"ind\":0,\"category\":\"Data\"", "EOF while parsing an object", 1, 41},
        {"{\"metadata\":{\"name\":\"Gel", "EOF while parsing a string", 1, 24},
        {"{\"data\":{\"images\":[", "EOF while parsing a list", 1, 19},
        {"{\"current_tab\":", "EOF while parsing a value", 1, 15},
        {"{\"metadata\":{\"uuid\":\"123e4567-e89b-42d3-a", "EOF while parsing a string", 1, 41},
        {"{} x", "trailing characters", 1, 4},
        {"{\"unknown\":{\"a\":[1 2]}}", "expected `,` or `]`", 1, 20},
        {"{\"unknown\":\"\\q\"}", "invalid escape", 1, 14},
        {"{\"data\":{\"images\":[{\"lanes\":[],\"lanes\":[]}]}}", "duplicate field `lanes`", 1, 38},
        {"{\"data\":{\"images\":[],\"images\":[]}}", "duplicate field `images`", 1, 29},
        {"{\"current_tab\":{\"ind\":1,\"ind\":1}}", "duplicate field `ind`", 1, 29},
        {"{\"design\":[1]}", "trailing characters", 1, 12},
        {"{\"analysis\":[{}]}", "trailing characters", 1, 14},
        {"{\"current_tab\":[3,\"Data\",0,\"Metadata\",5]}", "trailing characters", 1, 39},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"x\":-1}}]}]}}", "invalid value: integer `-1`, expected u32", 1, 43},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"x\":4294967296}}]}]}}", "invalid value: integer `4294967296`, expected u32", 1, 51},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"background_threshold\":4294967296}]}]}}", "invalid value: integer `4294967296`, expected u32", 1, 63},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"x\":3.0}}]}]}}", "invalid type: floating point `3.0`, expected u32", 1, 44},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"x\":3e0}}]}]}}", "invalid type: floating point `3.0`, expected u32", 1, 44},
        {"{\"current_tab\":{\"ind\":18446744073709551616}}", "invalid value: integer `18446744073709551616`, expected u64", 1, 42},
        {"{\"current_tab\":{\"last_ind\":\"0\"}}", "invalid type: string \"0\", expected u64", 1, 30},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"settings\":{\"background_detection_method\":null}}]}]}}", "expected value", 1, 73},
        {"{\"current_tab\":{\"category\":2}}", "expected value", 1, 28},
        {"{\"current_tab\":{\"category\":[\"Data\"]}}", "expected value", 1, 28},
        {"{\"current_tab\":{\"last_category\":true}}", "expected value", 1, 33},
        {"{\"current_tab\":{\"category\":\"data\"}}", "unknown variant `data`, expected one of `Metadata`, `Design`, `Data`, `Analysis`, `Settings`", 1, 33},
        {"{\"data\":{\"images\":[{\"settings\":{\"quantification_method\":\"X\"}}]}}", "unknown variant `X`, expected `ReferenceROIExtrapolation`", 1, 59},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"settings\":{\"background_detection_method\":\"none\"}}]}]}}", "unknown variant `none`, expected one of `None`, `AutoOtsuImage`, `MedianPixelsAroundROITopAndBottom`", 1, 78},
        {"{\"current_tab\":{\"category\":{\"Data\":null,\"x\":null}}}", "expected value", 1, 40},
        {"{\"current_tab\":{\"category\":{\"Data\":1}}}", "invalid type: integer `1`, expected unit", 1, 36},
        {"{\"current_tab\":{\"category\":{}}}", "expected value", 1, 29},
        {"{\"current_tab\":{\"category\":{\"Nope\":null}}}", "unknown variant `Nope`, expected one of `Metadata`, `Design`, `Data`, `Analysis`, `Settings`", 1, 34},
        {"{\"current_tab\":{\"category\":{\"Data\":null", "EOF while parsing an object", 1, 39},
        {"{\"current_tab\":1}", "invalid type: integer `1`, expected struct TabState", 1, 16},
        {"{\"metadata\":null}", "invalid type: null, expected struct ExperimentMetadata", 1, 16},
        {"{\"design\":\"x\"}", "invalid type: string \"x\", expected struct Design", 1, 13},
        {"{\"data\":true}", "invalid type: boolean `true`, expected struct Data", 1, 12},
        {"{\"analysis\":1.5}", "invalid type: floating point `1.5`, expected struct Analysis", 1, 15},
        {"{\"data\":{\"images\":[7]}}", "invalid type: integer `7`, expected struct ImageData", 1, 20},
        {"{\"data\":{\"images\":[{\"associated_control_image\":false}]}}", "invalid type: boolean `false`, expected struct ImageData", 1, 52},
        {"{\"data\":{\"images\":[{\"settings\":\"on\"}]}}", "invalid type: string \"on\", expected struct ImageSettings", 1, 35},
        {"{\"data\":{\"images\":[{\"lanes\":[null]}]}}", "invalid type: null, expected struct Lane", 1, 33},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"settings\":0}]}]}}", "invalid type: integer `0`, expected struct LaneSettings", 1, 42},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":true}]}]}}", "invalid type: boolean `true`, expected struct Region", 1, 40},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"intensity\":\"x\"}}]}]}}", "invalid type: string \"x\", expected struct Intensity", 1, 52},
        {"{\"metadata\":{\"name\":5}}", "invalid type: integer `5`, expected a string", 1, 21},
        {"{\"metadata\":{\"description\":[\"a\"]}}", "invalid type: sequence, expected a string", 1, 28},
        {"{\"data\":{\"images\":[{\"rel_path\":null}]}}", "invalid type: null, expected path string", 1, 35},
        {"{\"state_file\":{}}", "invalid type: map, expected path string", 1, 15},
        {"{\"metadata\":{\"workspace\":1}}", "invalid type: integer `1`, expected path string", 1, 26},
        {"{\"metadata\":{\"uuid\":7}}", "invalid type: integer `7`, expected a UUID string", 1, 21},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"id\":null}}]}]}}", "invalid type: null, expected a UUID string", 1, 46},
        {"{\"data\":{\"images\":[{\"settings\":{\"invert\":\"yes\"}}]}}", "invalid type: string \"yes\", expected a boolean", 1, 46},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"is_control\":0}]}]}}", "invalid type: integer `0`, expected a boolean", 1, 44},
        {"{\"data\":{\"images\":{}}}", "invalid type: map, expected a sequence", 1, 19},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"intensity\":{\"internal_factors\":1}}}]}]}}", "invalid type: integer `1`, expected a sequence", 1, 70},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"intensity\":{\"loading_factor\":\"1\"}}}]}]}}", "invalid type: string \"1\", expected f64", 1, 70},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"intensity\":{\"internal_factors\":[true]}}}]}]}}", "invalid type: boolean `true`, expected f64", 1, 74},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"intensity\":{\"loading_adjusted_internal_factors\":[1e400]}}}]}]}}", "number out of range", 1, 92},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"intensity\":{\"loading_factor\":-2e308}}}]}]}}", "number out of range", 1, 73},
        {"{\"data\":{\"images\":[{\"lanes\":[{\"roi\":{\"x\":1e400}}]}]}}", "number out of range", 1, 46},
        {"{\"metadata\":{\"uuid\":\"123e4567-e89b-42d3-a456-4266141740ag\"}}", "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `g` at 36", 1, 58},
        {"{\"metadata\" {}}", "expected `:`", 1, 13},
        {"{\"metadata\":{} \"design\":{}}", "expected `,` or `}`", 1, 16},
        {"{\"data\":{\"images\":[{} {}]}}", "expected `,` or `]`", 1, 23},
        {"{\"design\":{},}", "trailing comma", 1, 14},
        {"{\n  \"metadata\": {\n    \"name\": 5\n  }\n}", "invalid type: integer `5`, expected a string", 3, 13},
        {"{\n  \"design\": {},\n  \"design\": {}\n}\n", "duplicate field `design`", 3, 10},
        {"{\n  \"design\": {}\n", "EOF while parsing an object", 2, 15},
    };
    // Columns are 1-based byte positions. For example, in `{"current_tab":{"ind":1,"ind":1}}` a
    // duplicate known field is reported at column 29, the closing quote of the second key. An
    // array holding more elements than the struct has fields reports "trailing characters" at the
    // first extra element, such as the 5 at column 39.
    for (const Case& c : cases) {
        const auto read = read_experiment_json(c.input);
        ASSERT_FALSE(read.has_value()) << c.input;
        EXPECT_EQ(read.error().message, c.message) << c.input;
        EXPECT_EQ(read.error().line, c.line) << c.input;
        EXPECT_EQ(read.error().column, c.column) << c.input;
    }
}

TEST(ExperimentJson, AReadErrorHasItsTextAndLogFormsAndItsIoKind) {
    const auto truncated = read_experiment_json(kWorkedExample.substr(0, kWorkedExample.size() / 2));
    ASSERT_FALSE(truncated.has_value());
    // Cutting the worked example in half ends the text inside a value, which is an end-of-file
    // fault and maps to the I/O kind `UnexpectedEof`.
    EXPECT_EQ(truncated.error().category, JsonErrorCategory::Eof);
    EXPECT_EQ(truncated.error().to_io_error().kind, IoErrorKind::UnexpectedEof);

    const auto unknown = read_experiment_json(R"({"current_tab":{"category":"a\"b"}})");
    ASSERT_FALSE(unknown.has_value());
    // `text()` appends " at line L column C" to the message; `debug()` quotes the message, escapes
    // its inner quote, and lists line and column as named fields.
    EXPECT_EQ(unknown.error().text(),
              "unknown variant `a\"b`, expected one of `Metadata`, `Design`, `Data`, `Analysis`, `Settings` at line 1 "
              "column 33");
    EXPECT_EQ(unknown.error().debug(),
              "Error(\"unknown variant `a\\\"b`, expected one of `Metadata`, `Design`, `Data`, `Analysis`, "
              "`Settings`\", line: 1, column: 33)");
    // A fault other than end of file maps to `InvalidData`.
    EXPECT_EQ(unknown.error().to_io_error().kind, IoErrorKind::InvalidData);
}

TEST(ExperimentJson, ReadsEveryAcceptedFormToItsValue) {
    struct Case {
        std::string_view input;
        std::function<void(const Experiment&)> check;
    };
    // Wraps a lane's JSON in an experiment with one image holding only that lane.
    const auto lane_input = [](std::string_view lane) {
        return R"({"data":{"images":[{"lanes":[)" + std::string(lane) + "]}]}}";
    };
    // Gives the ROI an explicit id so that only the intensity varies.
    const auto intensity_input = [&](std::string_view intensity) {
        return lane_input(R"({"roi":{"id":"0f8e2b6a-5c3d-4e1f-9a7b-6c5d4e3f2a1c","intensity":)" +
                          std::string(intensity) + "}}");
    };
    // The largest u64 is accepted; one more is a fault among the error cases.
    const std::string tab_max = R"({"current_tab":{"ind":18446744073709551615,"last_ind":0}})";
    const std::string empty_image = R"({"data":{"images":[{}]}})";
    const std::string empty_lane = lane_input("{}");
    // The largest u32 is accepted, and -0 reads as 0 for an unsigned field, while -1 is rejected.
    const std::string x_max = lane_input(R"({"roi":{"x":4294967295,"y":-0}})");
    // A lane given as an array fills fields by position: is_control, settings as [is_open,
    // method], threshold, and a ROI array of id, x, y, width and height. The UUID is given without
    // hyphens, and the omitted intensity stays absent.
    const std::string lane_array = lane_input(R"([true,[false,"None"],5,["0f8e2b6a5c3d4e1f9a7b6c5d4e3f2a1c",1,2,3,4]])");
    const std::string none_method = lane_input(R"({"settings":{"background_detection_method":"None"}})");
    // An enum value may also be an object with a single key naming the variant and a null value.
    const std::string enum_object = lane_input(R"({"settings":{"background_detection_method":{"AutoOtsuImage":null}}})");
    // A null loading factor reads as absent, while null inside a factor list reads as positive
    // infinity.
    const std::string factor_null = intensity_input(R"({"loading_factor":null,"internal_factors":[2,null,0.5],)"
                                                    R"("loading_adjusted_internal_factors":[null]})");
    // Fields left out take zero or empty values.
    const std::string factor_missing = intensity_input(R"({"raw_summed":9})");
    // `1E2` is read with an upper-case exponent, -0.0 keeps its sign, and 1e-400 underflows to 0
    // instead of failing as 1e400 does. An integer too long for any integer type is read as the
    // nearest double.
    const std::string factor_forms = intensity_input(R"({"loading_factor":2,"internal_factors":[1E2,-0.0,1e-400,)"
                                                     R"(123456789012345678901234567890]})");
    // An intensity array fills fields by position; the last list is left out and stays empty.
    const std::string intensity_array = intensity_input(R"([1,2,3,0.25,[4]])");

    const Case cases[] = {
        {"{}",
         [](const Experiment& e) {
             // An empty object gives every default: the name "New Experiment", an empty
             // description and a freshly made version-4 UUID, whose version sits in the high
             // nibble of byte 6.
             EXPECT_EQ(e.current_tab, TabState{});
             EXPECT_EQ(e.metadata.name, "New Experiment");
             EXPECT_EQ(e.metadata.description, "");
             EXPECT_EQ(e.metadata.workspace, std::nullopt);
             EXPECT_EQ(e.metadata.uuid.bytes()[6] >> 4, 4);
             EXPECT_TRUE(e.data.images.empty());
             EXPECT_EQ(e.state_file, std::nullopt);
         }},
        {" [ ] \n",
         [](const Experiment& e) {
             // An empty array with whitespace around it is also read as an experiment with all
             // defaults.
             EXPECT_EQ(e.metadata.name, "New Experiment");
             EXPECT_TRUE(e.data.images.empty());
         }},
        {R"({"current_tab":[3,"Data",0,"Metadata"]})",
         [](const Experiment& e) {
             EXPECT_EQ(e.current_tab, (TabState{3, TabCategory::Data, 0, TabCategory::Metadata}));
         }},
        {R"({"current_tab":[3,"Data"]})",
         [](const Experiment& e) {
             // An array shorter than the struct leaves the missing fields at their defaults, here
             // 0 and Metadata.
             EXPECT_EQ(e.current_tab, (TabState{3, TabCategory::Data, 0, TabCategory::Metadata}));
         }},
        {R"({"current_tab":{"last_category":"Settings","category":{"Analysis":null},"ind":1}})",
         [](const Experiment& e) {
             // Object keys may come in any order, an enum may use its object form, and the omitted
             // `last_ind` defaults to 0.
             EXPECT_EQ(e.current_tab, (TabState{1, TabCategory::Analysis, 0, TabCategory::Settings}));
         }},
        {tab_max,
         [](const Experiment& e) { EXPECT_EQ(e.current_tab.ind, std::numeric_limits<std::uint64_t>::max()); }},
        {R"({"metadata":{"uuid":"123E4567-E89B-42D3-A456-4266141740AB","Name":"x","n\u0061me":"Gel"}})",
         [](const Experiment& e) {
             EXPECT_EQ(e.metadata.uuid.to_string(), "123e4567-e89b-42d3-a456-4266141740ab");
             EXPECT_EQ(e.metadata.name, "Gel");
         }},
        {R"({"metadata":{"uuid":"{123e4567-e89b-42d3-a456-4266141740ab}","name":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"}})",
         [](const Experiment& e) {
             // The braced UUID form is accepted. Every JSON escape is decoded, and the surrogate
             // pair joins into one four-byte UTF-8 character.
             EXPECT_EQ(e.metadata.uuid.to_string(), "123e4567-e89b-42d3-a456-4266141740ab");
             EXPECT_EQ(e.metadata.name, "\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
         }},
        {R"({"metadata":{"uuid":"urn:uuid:123e4567-e89b-42d3-a456-4266141740ab"}})",
         [](const Experiment& e) { EXPECT_EQ(e.metadata.uuid.to_string(), "123e4567-e89b-42d3-a456-4266141740ab"); }},
        {R"({"design":{"a":1,"a":2},"analysis":[],"unknown":{"deep":[[[{"x":null}]]],"n":-1.5e3},"state_file":null})",
         [](const Experiment& e) { EXPECT_EQ(e.state_file, std::nullopt); }},
        {R"({"state_file":"/w/e.kst","metadata":{"workspace":"/w"}})",
         [](const Experiment& e) {
             // Non-null strings become paths; the earlier case shows that a null `state_file`
             // leaves it absent.
             EXPECT_EQ(e.state_file, std::filesystem::path("/w/e.kst"));
             EXPECT_EQ(e.metadata.workspace, std::filesystem::path("/w"));
         }},
        {empty_image,
         [](const Experiment& e) {
             ASSERT_EQ(e.data.images.size(), 1u);
             // An empty image object equals a default-built ImageData.
             EXPECT_EQ(e.data.images[0], ImageData{});
         }},
        {R"({"data":{"images":[{"name":"a","associated_control_image":{"name":"b","associated_control_image":["c"]}}]}})",
         [](const Experiment& e) {
             const ImageData& image = e.data.images.at(0);
             ASSERT_TRUE(image.associated_control_image);
             // Control copies nest, and the innermost one is given as an array whose first element
             // is its name.
             EXPECT_EQ(image.associated_control_image->name, "b");
             ASSERT_TRUE(image.associated_control_image->associated_control_image);
             EXPECT_EQ(image.associated_control_image->associated_control_image->name, "c");
         }},
        {empty_lane, [](const Experiment& e) { EXPECT_EQ(e.data.images.at(0).lanes.at(0), Lane{}); }},
        {x_max,
         [](const Experiment& e) {
             EXPECT_EQ(first_region(e).x, 4294967295u);
             EXPECT_EQ(first_region(e).y, 0u);
         }},
        {lane_array,
         [](const Experiment& e) {
             const Lane& lane = e.data.images.at(0).lanes.at(0);
             EXPECT_TRUE(lane.is_control);
             EXPECT_EQ(lane.settings, (LaneSettings{false, BackgroundDetectionMethod::None}));
             EXPECT_EQ(lane.background_threshold, 5u);
             // Lane array fields, each checked against its position in the input array.
             EXPECT_EQ(*lane.roi, (Region{uuid("0f8e2b6a-5c3d-4e1f-9a7b-6c5d4e3f2a1c"), 1, 2, 3, 4, std::nullopt}));
         }},
        {none_method,
         [](const Experiment& e) {
             EXPECT_EQ(e.data.images.at(0).lanes.at(0).settings.background_detection_method,
                       BackgroundDetectionMethod::None);
         }},
        {enum_object,
         [](const Experiment& e) {
             EXPECT_EQ(e.data.images.at(0).lanes.at(0).settings.background_detection_method,
                       BackgroundDetectionMethod::AutoOtsuImage);
         }},
        {factor_null,
         [](const Experiment& e) {
             EXPECT_EQ(first_intensity(e).loading_factor, std::nullopt);
             // The null inside the list became infinity in the place where it stood.
             EXPECT_EQ(first_intensity(e).internal_factors, (std::vector<double>{2, kInf, 0.5}));
             EXPECT_EQ(first_intensity(e).loading_adjusted_internal_factors, std::vector<double>{kInf});
         }},
        {factor_missing,
         [](const Experiment& e) {
             EXPECT_EQ(first_intensity(e), (Intensity{9, 0, 0, std::nullopt, {}, {}}));
         }},
        {factor_forms,
         [](const Experiment& e) {
             const Intensity& intensity = first_intensity(e);
             EXPECT_EQ(intensity.loading_factor, 2.0);
             ASSERT_EQ(intensity.internal_factors.size(), 4u);
             EXPECT_EQ(intensity.internal_factors[0], 100.0);
             EXPECT_TRUE(std::signbit(intensity.internal_factors[1]));
             EXPECT_EQ(intensity.internal_factors[2], 0.0);
             // 123456789012345678901234567890 rounds to the nearest double, 1.2345678901234568e29.
             EXPECT_EQ(intensity.internal_factors[3], 1.2345678901234568e29);
         }},
        {intensity_array,
         [](const Experiment& e) {
             // Positional intensity: raw sum 1, background 2, pixels 3, loading factor 0.25 and
             // internal factors {4}.
             EXPECT_EQ(first_intensity(e), (Intensity{1, 2, 3, 0.25, {4}, {}}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto read = read_experiment_json(c.input);
        // The error is read only when the assertion fails, that is, when there is no value.
        ASSERT_TRUE(read.has_value()) << read.error().text();
        c.check(*read);
    }
}

// Random experiments for the round trip: nested control copies, empty and
// filled factor lists, every enumeration value, texts with escapes and
// non-ASCII characters, and reals of every layout, non-finite ones included.
class RandomExperiments {
public:
    // The generator is seeded, so each seed always builds the same experiment and a failure can be
    // traced back by its seed.
    explicit RandomExperiments(std::uint64_t seed) : rng_(seed) {}

    Experiment experiment() {
        Experiment e;
        e.current_tab = TabState{integer<std::uint64_t>(), category(), integer<std::uint64_t>(), category()};
        // The fields in order are uuid, name, description and an optional workspace.
        e.metadata = ExperimentMetadata{uuid(), text(), text(), maybe() ? std::optional(path()) : std::nullopt};
        // From 0 to 3 top-level images, starting at nesting depth 0.
        for (int i = below(4); i > 0; --i) e.data.images.push_back(image(0));
        if (maybe()) e.state_file = path();
        return e;
    }

private:
    // Uniform in [0, n-1], so n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool maybe() { return below(2) == 0; }

    template <typename T>
    T integer() {
        // Each of zero, the type's maximum and a uniform value comes with chance one third, so the
        // bounds are tested often.
        switch (below(3)) {
            case 0: return 0;
            case 1: return std::numeric_limits<T>::max();
            default: return std::uniform_int_distribution<T>()(rng_);
        }
    }

    // Casts 0 to 4 to TabCategory, matching the five variants the reader lists in its errors.
    TabCategory category() { return static_cast<TabCategory>(below(5)); }

    Uuid uuid() {
        Uuid::Bytes bytes;
        // Every byte is random, so the UUID need not be version 4, and the round trip must keep it
        // as it is.
        for (auto& b : bytes) b = static_cast<std::uint8_t>(below(256));
        return Uuid(bytes);
    }

    std::string text() {
        // The pieces cover characters that need escapes, control characters on both ends of the
        // escaped range, DEL (which is written unescaped), and non-ASCII UTF-8 sequences of
        // several lengths.
        static const char* const kPieces[] = {"a", "Gel 7", "\"", "\\", "/", "\n", "\t", "\r", "\b", "\f",
                                              "\x01", "\x1f", "\x7f", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"};
        std::string out;
        // From 0 to 5 pieces, so the empty text also occurs.
        for (int i = below(6); i > 0; --i) out += kPieces[below(static_cast<int>(std::size(kPieces)))];
        return out;
    }

    // Always absolute, under /lab/, with a random directory name.
    std::filesystem::path path() { return "/lab/" + text() + "/gel.tif"; }

    double real() {
        // Special values: both zeros, a value written with an exponent, the largest finite double,
        // the smallest subnormal, both infinities and NaN.
        static const double kSpecial[] = {0.0, -0.0, 1.0, 1e16, 1e-5, 8.028259473346179e-6, 1e300, 5e-324,
                                          std::numeric_limits<double>::max(), kInf, -kInf,
                                          std::numeric_limits<double>::quiet_NaN()};
        if (maybe()) return kSpecial[below(static_cast<int>(std::size(kSpecial)))];
        // A uniform value scaled by 10 to a power from -20 to 19, so that the written forms vary
        // widely.
        return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_) * std::pow(10.0, below(40) - 20);
    }

    std::vector<double> reals() {
        // Lists of 0 to 3 values.
        std::vector<double> out(static_cast<std::size_t>(below(4)));
        for (double& v : out) v = real();
        return out;
    }

    Lane lane() {
        // The method is drawn from 0 to 2, the three variants the reader accepts.
        Lane lane{maybe(), LaneSettings{maybe(), static_cast<BackgroundDetectionMethod>(below(3))},
                  integer<std::uint32_t>(), std::nullopt};
        if (maybe()) {
            lane.roi = Region{uuid(), integer<std::uint32_t>(), integer<std::uint32_t>(), integer<std::uint32_t>(),
                              integer<std::uint32_t>(), std::nullopt};
            if (maybe()) {
                lane.roi->intensity = Intensity{integer<std::uint32_t>(), integer<std::uint32_t>(),
                                                integer<std::uint32_t>(), maybe() ? std::optional(real()) : std::nullopt,
                                                reals(), reals()};
            }
        }
        return lane;
    }

    ImageData image(int depth) {
        ImageData image;
        image.name = text();
        // `relative_path()` drops the root, so the stored path is relative.
        image.rel_path = path().relative_path();
        // Control copies stop at depth 3, so an image has at most three nested copies, well inside
        // the nesting limit.
        if (depth < 3 && maybe()) image.associated_control_image = this->image(depth + 1);
        image.settings.invert = maybe();
        for (int i = below(4); i > 0; --i) image.lanes.push_back(lane());
        return image;
    }

    std::mt19937_64 rng_;
};

// What reading gives back for a written experiment: a non-finite loading
// factor is written as null and read as absent, a non-finite factor in a list
// is written as null and read as positive infinity.
void as_read_back(ImageData& image) {
    // Recurses into control copies, since they hold lanes of their own.
    if (image.associated_control_image) as_read_back(*image.associated_control_image);
    for (Lane& lane : image.lanes) {
        if (!lane.roi || !lane.roi->intensity) continue;
        Intensity& intensity = *lane.roi->intensity;
        if (intensity.loading_factor && !std::isfinite(*intensity.loading_factor)) intensity.loading_factor.reset();
        for (auto* list : {&intensity.internal_factors, &intensity.loading_adjusted_internal_factors}) {
            // NaN also becomes infinity here, so no NaN is left to break the equality check after
            // the read.
            for (double& v : *list) v = std::isfinite(v) ? v : kInf;
        }
    }
}

TEST(ExperimentJson, WriteReadWriteGivesTheSameTextAndValue) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        Experiment original = RandomExperiments(seed).experiment();
        const std::string text = write_ok(original);
        const Experiment read = read_ok(text);
        // Once read back, the value must write to the very same text, even where non-finite values
        // changed on the way.
        EXPECT_EQ(write_ok(read), text);
        // Changes the original the way reading changes it, so the comparison holds for non-finite
        // factors.
        for (ImageData& image : original.data.images) as_read_back(image);
        EXPECT_EQ(read, original);
    }
}

// The save task writes every save into one buffer: a later, shorter text
// replaces the whole content, and the buffer's memory is kept, so a large
// experiment's saves do not each fault in fresh pages.
TEST(ExperimentJson, WritingIntoAKeptBufferReplacesItsTextAndKeepsItsMemory) {
    const Experiment large = RandomExperiments(7).experiment();
    const Experiment small = worked_example();
    std::string buffer;
    ASSERT_TRUE(write_experiment_json(large, buffer));
    EXPECT_EQ(buffer, write_ok(large));
    // Kept to show that later writes reuse this allocation.
    const char* memory = buffer.data();

    ASSERT_TRUE(write_experiment_json(small, buffer));
    EXPECT_EQ(buffer, kWorkedExample);
    // The shorter text replaced the whole content in the same memory.
    EXPECT_EQ(buffer.data(), memory);
    // Writing the large experiment again fits in the kept capacity, so the pointer stays the same.
    ASSERT_TRUE(write_experiment_json(large, buffer));
    EXPECT_EQ(buffer, write_ok(large));
    EXPECT_EQ(buffer.data(), memory);
}

TEST(ExperimentJson, ARegionWithoutIdGetsANewIdAtEveryRead) {
    const std::string_view text = R"({"data":{"images":[{"lanes":[{"roi":{"x":1}}]}]}})";
    const Uuid first = first_region(read_ok(text)).id;
    const Uuid second = first_region(read_ok(text)).id;
    // A missing id is filled with a new version-4 UUID at each read, so two reads of the same text
    // differ. A round trip therefore depends on ids always being written.
    EXPECT_NE(first, second);
    EXPECT_EQ(first.bytes()[6] >> 4, 4);
}

// Control copies nest one object per level below the image, which the
// experiment, its data and the image list put at depth 4.
std::string nested_control_copies(int copies) {
    // The experiment object, "data" and the image list take levels 1 to 3, and the image object is
    // level 4. Each copy adds one level, so n copies put the innermost object at level 4 + n.
    std::string text = R"({"data":{"images":[{"name":"a")";
    for (int i = 0; i < copies; ++i) text += R"(,"associated_control_image":{"name":"a")";
    text += std::string(static_cast<std::size_t>(copies), '}') + "}]}}";
    return text;
}

TEST(ExperimentJson, NestingDeeperThanTheLimitFails) {
    // 123 copies reach level 127, which is accepted; 124 copies reach 128, which is not.
    EXPECT_TRUE(read_experiment_json(nested_control_copies(123)).has_value());
    const std::string too_deep = nested_control_copies(124);
    const auto read = read_experiment_json(too_deep);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, "recursion limit exceeded");
    // `rfind` gives the 0-based index of the innermost brace, so adding 1 gives its 1-based
    // column.
    EXPECT_EQ(read.error().column, too_deep.rfind('{') + 1);  // the innermost opening brace
}

TEST(ExperimentJson, NothingIsWrittenThatCannotBeReadBack) {
    // Every image is written with its settings object and lanes array, one
    // level below the image: the deepest copy the reader accepts without
    // them cannot be written back readably, so that write fails instead.
    const Experiment fits = read_ok(nested_control_copies(122));
    EXPECT_EQ(write_ok(read_ok(write_ok(fits))), write_ok(fits));
    // With 123 copies the innermost image is at level 127, and its settings would land at 128.
    const Experiment at_limit = read_ok(nested_control_copies(123));
    const auto written = write_experiment_json(at_limit);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().text(), "nesting deeper than 127 levels would make the text unreadable");
}

TEST(ExperimentJson, WritesEscapesAndAbsentValuesAsTheFormatSays) {
    Experiment e = worked_example();
    e.metadata.name = "a\"b\\c\nd\te\x01\x1f\x7f\xC3\xA9/";
    e.metadata.workspace.reset();
    e.state_file.reset();
    ImageData& image = e.data.images.at(0);
    // A default lane has no ROI and is written with `"roi":null`.
    image.lanes.push_back(Lane{});
    image.lanes.push_back(Lane{true, {false, BackgroundDetectionMethod::AutoOtsuImage}, 3, Region{}});
    // The id is set so the expected text can state it.
    image.lanes.back().roi->id = uuid("0f8e2b6a-5c3d-4e1f-9a7b-6c5d4e3f2a1c");
    // `lanes[0]` is the worked example's measured lane.
    Intensity& intensity = *image.lanes[0].roi->intensity;
    intensity.loading_factor = kInf;
    // Non-finite values are written as null, even inside lists.
    intensity.internal_factors = {8.028259473346179e-6, -0.0, 1e16, 1.0, std::nan("")};
    intensity.loading_adjusted_internal_factors = {-kInf};

    const std::string text = write_ok(e);
    EXPECT_NE(text.find(R"("name":"a\"b\\c\nd\te\u0001\u001f)"
                        "\x7f\xC3\xA9/\""),
              std::string::npos);
    EXPECT_NE(text.find(R"("workspace":null},)"), std::string::npos);
    EXPECT_NE(text.find(R"("state_file":null})"), std::string::npos);
    // Reals use the shortest form that reads back: an exponent for very small and very large
    // values, and ".0" kept on whole numbers and negative zero.
    EXPECT_NE(text.find(R"("loading_factor":null,"internal_factors":[8.028259473346179e-6,-0.0,1e16,1.0,null],)"
                        R"("loading_adjusted_internal_factors":[null]})"),
              std::string::npos);
    EXPECT_NE(text.find(R"("roi":null},{"is_control":true,"settings":{"is_open":false,)"
                        R"("background_detection_method":"AutoOtsuImage"},"background_threshold":3,)"
                        R"("roi":{"id":"0f8e2b6a-5c3d-4e1f-9a7b-6c5d4e3f2a1c","x":0,"y":0,"width":0,"height":0,)"
                        R"("intensity":null}})"),
              std::string::npos);

    const Intensity back = first_intensity(read_ok(text));
    // The null loading factor comes back as absent, and the null list entries come back as
    // positive infinity, whatever they held before.
    EXPECT_EQ(back.loading_factor, std::nullopt);
    EXPECT_EQ(back.internal_factors[4], kInf);
    EXPECT_EQ(back.loading_adjusted_internal_factors, std::vector<double>{kInf});
}

TEST(ExperimentJson, WritesAnEmptyImageList) {
    Experiment e = worked_example();
    e.data.images.clear();
    // An empty image list is still written, as an empty array.
    EXPECT_NE(write_ok(e).find(R"("data":{"images":[]},)"), std::string::npos);
}

TEST(ExperimentJson, APathOrTextThatIsNotUtf8FailsTheWrite) {
    // The byte 0xFF never occurs in UTF-8, so the text is invalid wherever it stands.
    const std::string bad = "gel\xFF";
    const std::function<void(Experiment&)> edits[] = {
        [&](Experiment& e) { e.data.images[0].rel_path = bad; },
        [&](Experiment& e) { e.metadata.workspace = bad; },
        [&](Experiment& e) { e.state_file = bad; },
        [&](Experiment& e) {
            // The bad path sits in a nested control copy, so the check also reaches copies below
            // the image.
            e.data.images[0].associated_control_image = ImageData{};
            e.data.images[0].associated_control_image->rel_path = bad;
        },
    };
    for (const auto& edit : edits) {
        Experiment e = worked_example();
        edit(e);
        const auto written = write_experiment_json(e);
        ASSERT_FALSE(written.has_value());
        // Every path field fails with the same message.
        EXPECT_EQ(written.error().text(), "path contains invalid UTF-8 characters");
    }
    Experiment e = worked_example();
    e.metadata.description = bad;
    const auto written = write_experiment_json(e);
    ASSERT_FALSE(written.has_value());
    // A text field fails with its own message, distinct from the one for paths.
    EXPECT_EQ(written.error().text(), "text contains invalid UTF-8 characters");
}

}  // namespace
}  // namespace kst
