#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kst {

// SipHash-1-3 with both keys 0: the 64-bit hasher of the change-detection
// hashes. Integers are written little-endian at their width.
class SipHasher13 {
public:
    SipHasher13() = default;

    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view bytes);
    void write_u8(std::uint8_t v) { write_le(v, 1); }
    void write_u16(std::uint16_t v) { write_le(v, 2); }
    void write_u32(std::uint32_t v) { write_le(v, 4); }
    void write_u64(std::uint64_t v) { write_le(v, 8); }
    void write_i8(std::int8_t v) { write_u8(static_cast<std::uint8_t>(v)); }
    void write_i16(std::int16_t v) { write_u16(static_cast<std::uint16_t>(v)); }
    void write_i32(std::int32_t v) { write_u32(static_cast<std::uint32_t>(v)); }
    void write_i64(std::int64_t v) { write_u64(static_cast<std::uint64_t>(v)); }

    // The hash of everything written so far. The hasher stays usable.
    [[nodiscard]] std::uint64_t finish() const;

private:
    void write_le(std::uint64_t v, int width);
    void compress_word(std::uint64_t m);

    std::uint64_t v0_ = 0x736f6d6570736575ULL;
    std::uint64_t v1_ = 0x646f72616e646f6dULL;
    std::uint64_t v2_ = 0x6c7967656e657261ULL;
    std::uint64_t v3_ = 0x7465646279746573ULL;
    std::uint64_t tail_ = 0;     // bytes not yet forming a whole word
    std::size_t ntail_ = 0;      // how many of them
    std::uint64_t length_ = 0;   // total bytes written
};

}  // namespace kst
