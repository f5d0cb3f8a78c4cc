// A mutator for the PNG target: after libFuzzer's own mutation it writes the
// right checksum into every whole chunk. libpng refuses a critical chunk
// whose checksum is wrong, so without this nearly every mutation would stop
// at the checksum test instead of reaching the decoder.
#include <zlib.h>

#include <cstddef>
#include <cstdint>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

std::uint32_t read_u32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void write_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int) {
    size = LLVMFuzzerMutate(data, size, max_size);
    // After the 8-byte signature: chunks of length, type, data and checksum.
    std::size_t at = 8;
    while (at + 12 <= size) {
        const std::uint32_t length = read_u32(data + at);
        if (length > size - at - 12) break;
        const std::uint8_t* typed = data + at + 4;
        write_u32(data + at + 8 + length, static_cast<std::uint32_t>(::crc32(0, typed, length + 4)));
        at += 12 + length;
    }
    return size;
}
