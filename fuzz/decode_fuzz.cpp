// Fuzzes the decoding of one image format the way the program decodes an
// image it shows: the input becomes a file named like an image of that format
// (KST_FUZZ_FILE_NAME), decode_image_file opens and decodes it, and a decoded
// image becomes its grey working copy. Beyond crashes, leaks and undefined
// behaviour it checks that a decoded image holds exactly its samples and that
// the grey copy has the image's size.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/image/decode.h"
#include "platform/image/gray_conversion.h"

namespace {

// The file every input is written to, in a folder of this process's own,
// in memory when /dev/shm is there.
std::filesystem::path input_file;

void remove_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(input_file.parent_path(), ignored);
}

void write_input(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(input_file.c_str(), "wb");
    if (file == nullptr) __builtin_trap();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) __builtin_trap();
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ignored;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "kst-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    input_file = std::filesystem::path(pattern) / KST_FUZZ_FILE_NAME;
    std::atexit(remove_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    write_input(data, size);
    const auto image = kst::decode_image_file(input_file);
    if (!image) {
        if (image.error().message.empty()) __builtin_trap();
        return 0;
    }
    const std::size_t pixels = std::size_t{image->width} * image->height;
    if (image->sample_count() != pixels * kst::channel_count(image->layout)) __builtin_trap();
    const kst::GrayImage grey = kst::to_gray8(*image, true);
    if (grey.width != image->width || grey.height != image->height || grey.bytes().size() != pixels) __builtin_trap();
    return 0;
}
