/*
 * Tests Session creation from the embedded band detection model, its input and output names,
 * running it, and how runtime errors are reported. It also checks that an unavailable execution
 * provider is logged and skipped. Library path handling is tested too: a missing library fails
 * creation with its path, and naming a usable one afterwards succeeds. set_library_path changes
 * state for the whole process, which the per-process test runs keep apart.
 */
#include "platform/onnx/onnx_runtime.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "image_processing/band_detection_model.h"
#include "image_processing/embedded_model.h"
#include "platform/log/capture.h"

namespace kst::onnx {
namespace {

// Each test runs in its own process, so the library path set here is the
// one the process loads.

std::expected<Session, OrtError> embedded_session() {
    // Both the model bytes and the session options come from the band detection model, so each
    // test builds the same session.
    return Session::create(embedded_band_detection_model(), band_detection_model::session_config());
}

TEST(OnnxRuntime, EmbeddedModelHasOneInputAndOneOutput) {
    const auto session = embedded_session();
    ASSERT_TRUE(session) << session.error().text();
    EXPECT_EQ(session->input_names(), std::vector<std::string>{"input"});
    EXPECT_EQ(session->output_names(), std::vector<std::string>{"output"});
}

TEST(OnnxRuntime, RunGivesTwoChannelScoresThatSumToOne) {
    auto session = embedded_session();
    ASSERT_TRUE(session) << session.error().text();
    std::vector<float> input(std::size_t{1024} * 1024, 0.0F);
    // The pattern is deterministic and non-constant: i = 1 gives 7919 % 256 = 239, stored as
    // 239/255.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>((i * 7919) % 256) / 255.0F;
    const std::vector<float> before = input;
    const std::int64_t shape[] = {1, 1, 1024, 1024};
    const auto out = session->run_first_output(input, shape);
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ(out->element_type(), c_api::ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
    // The single input channel becomes two output channels of the same 1024 x 1024 size.
    EXPECT_EQ(out->dims(), (std::vector<std::int64_t>{1, 2, 1024, 1024}));
    const auto values = out->floats();
    ASSERT_EQ(values.size(), std::size_t{2} * 1024 * 1024);
    // Channel 0 occupies values[0, plane) and channel 1 occupies values[plane, 2*plane).
    const std::size_t plane = std::size_t{1024} * 1024;
    // Every 4099th pixel is sampled. At each one, channel 1 must lie in [0, 1], and the two
    // channels' scores must sum to 1 within 1e-5.
    for (std::size_t i = 0; i < plane; i += 4099) {
        ASSERT_GE(values[plane + i], 0.0F);
        ASSERT_LE(values[plane + i], 1.0F);
        ASSERT_NEAR(values[i] + values[plane + i], 1.0F, 1e-5F) << i;
    }
    EXPECT_EQ(input, before) << "the run must not write into the caller's input";
}

TEST(OnnxRuntime, ErrorsCarryTheRuntimeCodeAndMessage) {
    // Three arbitrary bytes are not a model, so creation must fail with a non-OK code and a
    // non-empty message.
    const std::byte junk[] = {std::byte{1}, std::byte{2}, std::byte{3}};
    const auto bad_model = Session::create(junk, band_detection_model::session_config());
    ASSERT_FALSE(bad_model);
    EXPECT_NE(bad_model.error().code, c_api::ORT_OK);
    EXPECT_FALSE(bad_model.error().text().empty());

    auto session = embedded_session();
    ASSERT_TRUE(session) << session.error().text();
    std::vector<float> small(64, 0.0F);
    const std::int64_t shape[] = {1, 1, 8, 8};
    const auto run = session->run_first_output(small, shape);
    ASSERT_FALSE(run) << "the model's input is fixed at 1024 x 1024";
    EXPECT_FALSE(run.error().text().empty());
}

TEST(OnnxRuntime, ProviderThatCannotBeAppendedIsSkipped) {
    log::Capture capture;
    const auto session = embedded_session();  // asks for CoreML, which this platform lacks
    ASSERT_TRUE(session) << session.error().text();
    const auto records = capture.records();
    // Passes only if an info-level record starting with that exact text was captured while the
    // session was created.
    EXPECT_TRUE(std::ranges::any_of(records, [](const log::Record& r) {
        return r.level == log::Level::info && r.text.starts_with("Execution provider CoreML skipped");
    }));
}

TEST(OnnxRuntime, MissingLibraryFailsTheSessionWithItsPath) {
    set_library_path("/nonexistent/kestrane/libonnxruntime.so.1");
    const auto session = embedded_session();
    ASSERT_FALSE(session);
    // The load failure is reported as ORT_FAIL, and the message must contain the path that was
    // tried.
    EXPECT_EQ(session.error().code, c_api::ORT_FAIL);
    EXPECT_NE(session.error().text().find("/nonexistent/kestrane/libonnxruntime.so.1"), std::string::npos);

    // A failed load is retried once a usable library is named.
    set_library_path(default_library_path());
    EXPECT_TRUE(embedded_session());
}

TEST(OnnxRuntime, LibrarySitsBesideTheExecutable) {
    // The filename is checked separately from existence, so a wrong name and a missing file give
    // different failures.
    EXPECT_EQ(default_library_path().filename(), "libonnxruntime.so.1");
    EXPECT_TRUE(std::filesystem::exists(default_library_path())) << default_library_path();
}

}  // namespace
}  // namespace kst::onnx
