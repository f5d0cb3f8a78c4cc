#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "models/alert.h"
#include "models/image_data.h"
#include "platform/log/capture.h"
#include "platform/uuid.h"

namespace kst {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTarget = "kst_common::models::image_data";

class TryLoadImage : public ::testing::Test {
protected:
    void SetUp() override {
        ALERTS().lock()->clear();
        fs::create_directories(dir_);
    }
    void TearDown() override {
        ALERTS().lock()->clear();
        fs::remove_all(dir_);
    }

    ImageData image_at(const fs::path& rel_path) const {
        ImageData image;
        image.rel_path = rel_path;
        image.base_path = dir_;
        return image;
    }
    void write_file(const fs::path& rel_path, std::string_view content) const {
        std::ofstream(dir_ / rel_path, std::ios::binary) << content;
    }
    static std::vector<std::string> alert_messages() {
        std::vector<std::string> messages;
        for (const gui::Alert& a : *ALERTS().lock()) messages.push_back(a.message);
        return messages;
    }

    const fs::path dir_ = fs::temp_directory_path() / ("kst-load-" + Uuid::new_v4().to_string());
};

TEST_F(TryLoadImage, FailuresSetTheStateLogAndRaiseTheirAlertOnce) {
    struct Case {
        const char* what;
        bool with_base_path;
        const char* file;  // written with text content when not null
        std::string log;
        AlertCode alert;
    };
    const Case cases[] = {
        {"no base path", false, nullptr, "Base path is not set for ImageData. Cannot load image.", 56},
        {"missing file", true, nullptr, "Image path does not exist: " + (dir_ / "gel.png").string(), 56},
        {"not an image", true, "gel.png", "Failed to load image from path: " + (dir_ / "gel.png").string(), 55},
        {"unknown extension", true, "gel.bmpx", "Failed to load image from path: " + (dir_ / "gel.bmpx").string(), 55},
    };
    for (const Case& c : cases) {
        ALERTS().lock()->clear();
        const fs::path name = c.file ? c.file : "gel.png";
        if (c.file) write_file(name, "not pixels");
        ImageData image = image_at(name);
        if (!c.with_base_path) image.base_path.reset();
        log::Capture capture;
        image.try_load_image();
        EXPECT_EQ(image.load_state, image_load_state::failed) << c.what;
        EXPECT_FALSE(image.processor.has_value()) << c.what;
        EXPECT_TRUE(capture.contains(log::Level::error, kTarget, c.log)) << c.what;
        ASSERT_EQ(ALERTS().lock()->size(), 1u) << c.what;
        EXPECT_EQ(ALERTS().lock()->front(), alert::alert_from_code(c.alert)) << c.what;

        image.try_load_image();  // not retried while the state stays failed
        EXPECT_EQ(ALERTS().lock()->size(), 1u) << c.what;
        fs::remove(dir_ / name);
    }
}

TEST_F(TryLoadImage, DoesNothingUnlessNotTriedYet) {
    for (const std::uint8_t state : {image_load_state::loading, image_load_state::loaded, image_load_state::failed}) {
        ImageData image = image_at("missing.png");
        image.load_state = state;
        image.try_load_image();
        EXPECT_EQ(image.load_state, state);
    }
    EXPECT_TRUE(alert_messages().empty());
}

}  // namespace
}  // namespace kst
