/*
 * Tests ImageData::try_load_image against files in a temporary directory owned by the fixture.
 * Each case builds an ImageData whose base_path is that directory, calls try_load_image, and then
 * checks load_state, the processor, the captured error log lines and the global ALERTS queue. The
 * fixture clears ALERTS before and after each test, and loops that reuse the directory clear it
 * again per case, so a count of exactly one alert belongs to that case. The tests also pin that
 * try_load_image acts only from the NotTried state, so a second call after success or failure
 * neither decodes again nor raises another alert.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/alert.h"
#include "models/image_data.h"
#include "platform/image/decode_fixtures.h"
#include "platform/log/capture.h"
#include "support/temp_dir.h"

namespace kst {
namespace {

namespace fs = std::filesystem;

// Log target that the image_data code writes under. The capture lookups match on it together with
// the level and the text.
constexpr std::string_view kTarget = "kst_common::models::image_data";

class TryLoadImage : public ::testing::Test {
protected:
    // ALERTS is process-wide, so clearing it in both SetUp and TearDown keeps alerts from one test
    // out of another test's size checks.
    void SetUp() override { ALERTS().lock()->clear(); }
    void TearDown() override { ALERTS().lock()->clear(); }

    // Builds an unloaded ImageData for rel_path under the temporary directory. Its load_state
    // keeps the default NotTried, which the load calls below need in order to act at all.
    ImageData image_at(const fs::path& rel_path) const {
        ImageData image;
        image.rel_path = rel_path;
        image.base_path = dir_.path();
        return image;
    }

    // Temporary directory owned by the fixture; every file the tests write goes under its path.
    test::TempDir dir_;
};

TEST_F(TryLoadImage, FailuresSetTheStateLogAndRaiseTheirAlertOnce) {
    // One failure path: whether base_path is kept, which file to create, the exact error line
    // expected and the alert code it must raise.
    struct Case {
        const char* what;
        bool with_base_path;
        const char* file;  // written with text content when not null
        std::string log;
        AlertCode alert;
    };
    // Full paths as the log line prints them. They are built from the same dir_, so the expected
    // text matches byte for byte.
    const std::string png = (dir_.path() / "gel.png").string();
    const std::string bmpx = (dir_.path() / "gel.bmpx").string();
    // A missing base path and a missing file both map to ImageNotFound. A file that exists but
    // cannot be decoded, whether because of its content or its extension, maps to ImageUnreadable.
    const Case cases[] = {
        {"no base path", false, nullptr, "Base path is not set for ImageData. Cannot load image.", AlertCode::ImageNotFound},
        {"missing file", true, nullptr, "Image path does not exist: " + png, AlertCode::ImageNotFound},
        {"not an image", true, "gel.png", "Failed to load image from path: " + png, AlertCode::ImageUnreadable},
        {"unknown extension", true, "gel.bmpx", "Failed to load image from path: " + bmpx, AlertCode::ImageUnreadable},
    };
    for (const Case& c : cases) {
        // Cleared per case, so the size check below counts only this case's alert.
        ALERTS().lock()->clear();
        // Cases without a file still need a name to look up. gel.png is used but never created,
        // which gives the missing-file path.
        const fs::path name = c.file ? c.file : "gel.png";
        if (c.file) dir_.write(name, "not pixels");
        ImageData image = image_at(name);
        // Drops the base path after image_at has set it, to reach the no-base-path check before
        // any file is touched.
        if (!c.with_base_path) image.base_path.reset();
        // The capture is made just before the call, so it holds only this attempt's records.
        log::Capture capture;
        image.try_load_image();
        EXPECT_EQ(image.load_state, ImageLoadState::Failed) << c.what;
        EXPECT_FALSE(image.processor.has_value()) << c.what;
        EXPECT_TRUE(capture.contains(log::Level::error, kTarget, c.log)) << c.what;
        ASSERT_EQ(ALERTS().lock()->size(), 1u) << c.what;
        EXPECT_EQ(ALERTS().lock()->front(), alert::alert_from_code(c.alert)) << c.what;

        image.try_load_image();  // not retried while the state stays failed
        EXPECT_EQ(ALERTS().lock()->size(), 1u) << c.what;
        // Clears the directory for the next case; for cases that wrote no file, remove finds
        // nothing and just returns false.
        fs::remove(dir_.path() / name);
    }
}

// Over the size limit and cut off used to leave the same log line; the line
// after it gives the decoder's reason.
TEST_F(TryLoadImage, AFailedDecodeLogsTheDecodersReasonOnTheNextLine) {
    // Only the start of a PNG is written, and its declared size alone is over the limit. RGBA at
    // 16 bits is 8 bytes per pixel, and 60000 x 60000 x 8 is 28.8e9 bytes, far past 512 MiB.
    test::PngFixture huge;
    huge.width = 60000;
    huge.height = 60000;
    huge.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    huge.bit_depth = 16;
    // A valid 64 x 64 PNG. The cut case truncates it to half its bytes, so the decoder fails
    // partway through the data.
    test::PngFixture noise;
    noise.width = 64;
    noise.height = 64;
    const auto cut = [&](const fs::path& path) {
        test::write_png(path, noise);
        auto bytes = test::read_bytes(path);
        bytes.resize(bytes.size() / 2);
        test::write_bytes(path, bytes);
    };
    struct Case {
        const char* file;
        std::function<void(const fs::path&)> write;
        std::string reason;
    };
    // The cut case pins only the prefix, because the decoder's own wording for truncated data is
    // not fixed. The length check further down still requires some text after that prefix.
    const Case cases[] = {
        {"huge.png", [&](const fs::path& path) { test::write_png_start(path, huge); },
         "Reason: PNG: a 60000 x 60000 image of 8 bytes per pixel exceeds the 512 MiB limit of decoded pixel data"},
        {"cut.png", cut, "Reason: PNG: "},
        {"gel.bmpx", [&](const fs::path& path) { test::write_bytes(path, {1, 2, 3}); },
         "Reason: no image decoder for the extension \".bmpx\""},
    };
    for (const Case& c : cases) {
        c.write(dir_.path() / c.file);
        log::Capture capture;
        ImageData image = image_at(c.file);
        image.try_load_image();
        const std::vector<log::Record> records = capture.records();
        // Finds the generic failure line. The reason must be the very next record, so the search
        // keeps an iterator and reads one past it.
        const auto failed = std::ranges::find(
            records, log::Record{log::Level::error, std::string(kTarget),
                                 "Failed to load image from path: " + (dir_.path() / c.file).string()});
        ASSERT_NE(failed, records.end()) << c.file;
        // Keeps failed[1] from reading past the end when the failure line is the last record.
        ASSERT_NE(failed + 1, records.end()) << c.file;
        EXPECT_EQ(failed[1].level, log::Level::error) << c.file;
        EXPECT_TRUE(failed[1].text.starts_with(c.reason)) << c.file << ": " << failed[1].text;
        // Requires the reason to say more than the bare PNG prefix, which is what gives the cut
        // case any content to check.
        EXPECT_GT(failed[1].text.size(), std::string_view("Reason: PNG: ").size()) << c.file;
    }
}

// A FIFO named like an image used to block the UI thread in the open until
// a writer came; a link to a device was read without end. Neither is read.
TEST_F(TryLoadImage, FilesThatAreNotRegularFilesFailWithoutBeingRead) {
    // A FIFO and two symlinks to /dev/zero are named with image extensions, so only their file
    // type can get them rejected.
    const fs::path fifo = dir_.path() / "gel.png";
    // mkfifo returns 0 on success; the test stops here if one cannot be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_.path() / "gel.tif");
    fs::create_symlink("/dev/zero", dir_.path() / "gel.jpg");
    // The paths exist, so each must fail as unreadable, not as missing.
    for (const char* name : {"gel.png", "gel.tif", "gel.jpg"}) {
        ALERTS().lock()->clear();
        log::Capture capture;
        ImageData image = image_at(name);
        image.try_load_image();
        EXPECT_EQ(image.load_state, ImageLoadState::Failed) << name;
        EXPECT_TRUE(capture.contains(log::Level::error, kTarget,
                                     "Failed to load image from path: " + (dir_.path() / name).string()))
            << name;
        ASSERT_EQ(ALERTS().lock()->size(), 1u) << name;
        EXPECT_EQ(ALERTS().lock()->front(), alert::alert_from_code(AlertCode::ImageUnreadable)) << name;
    }
}

TEST_F(TryLoadImage, DecodesEachListedKindOnceIntoTheGreyWorkingCopy) {
    // Six grey samples for a 3 x 2 image. The inverted values are 255 minus each sample, e.g. 10
    // becomes 245 and 200 becomes 55; that is the grey copy expected while invert is on by
    // default.
    const std::vector<unsigned char> grey = {0, 10, 200, 255, 128, 7};
    const std::vector<std::uint8_t> inverted = {255, 245, 55, 0, 127, 248};
    test::PngFixture png;
    png.width = 3;
    png.height = 2;
    png.samples.assign(grey.begin(), grey.end());
    // The PNG sits under blots to show that rel_path may carry directories.
    fs::create_directories(dir_.path() / "blots");
    test::write_png(dir_.path() / "blots" / "gel.png", png);
    test::TiffFixture tiff;
    tiff.width = 3;
    tiff.height = 2;
    tiff.data = grey;
    // The upper-case extension checks that the extension match ignores case.
    test::write_tiff(dir_.path() / "gel.TIF", tiff);
    // A flat 16 x 8 JPEG. JPEG is lossy, so only its size is checked below, not its bytes.
    test::write_jpeg(dir_.path() / "gel.jpeg", 16, 8, 1, std::vector<unsigned char>(16 * 8, 90));

    struct Case {
        fs::path rel_path;
        std::uint32_t width, height;
        bool exact;  // lossless: the grey copy is known byte for byte
    };
    const Case cases[] = {
        {fs::path("blots") / "gel.png", 3, 2, true},
        {"gel.TIF", 3, 2, true},
        {"gel.jpeg", 16, 8, false},
    };
    for (const Case& c : cases) {
        ImageData image = image_at(c.rel_path);
        image.try_load_image();
        ASSERT_EQ(image.load_state, ImageLoadState::Loaded) << c.rel_path;
        ASSERT_TRUE(image.processor.has_value());
        const GrayImage& gray = image.processor->gray_image;
        EXPECT_EQ(gray.width, c.width);
        EXPECT_EQ(gray.height, c.height);
        if (c.exact) {
            EXPECT_EQ(std::vector<std::uint8_t>(gray.bytes().begin(), gray.bytes().end()), inverted)
                << "invert is on for a new image";
        }

        // Keeps the handle to the pixel buffer. Equality after the second call shows the same
        // buffer is still held, not a fresh decode.
        const auto pixels = gray.pixels;
        image.try_load_image();
        EXPECT_EQ(image.processor->gray_image.pixels, pixels) << "a loaded image is not decoded again";
    }
    // None of the successful loads raises an alert.
    EXPECT_TRUE(ALERTS().lock()->empty());
}

TEST_F(TryLoadImage, DoesNothingUnlessNotTriedYet) {
    // Every state except NotTried. The file does not exist, so any attempt would fail and raise
    // ImageNotFound, which the empty queue below rules out.
    for (const ImageLoadState state : {ImageLoadState::Loading, ImageLoadState::Loaded, ImageLoadState::Failed}) {
        ImageData image = image_at("missing.png");
        image.load_state = state;
        image.try_load_image();
        EXPECT_EQ(image.load_state, state);
    }
    EXPECT_TRUE(ALERTS().lock()->empty());
}

}  // namespace
}  // namespace kst
