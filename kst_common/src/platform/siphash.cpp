/*
 * Implements SipHash-1-3 incrementally. Input bytes collect little-endian into a 64-bit tail, and
 * each full word goes through compress_word with one round. finish runs the final block and three
 * more rounds on a copy of the state, so it leaves the hasher unchanged.
 */
#include "platform/siphash.h"

#include <bit>

namespace kst {
namespace {

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
        v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
    }
};

}  // namespace

void SipHasher13::compress_word(std::uint64_t m) {
    State s{v0_, v1_, v2_, v3_};
    s.v3 ^= m;
    s.round();
    s.v0 ^= m;
    v0_ = s.v0; v1_ = s.v1; v2_ = s.v2; v3_ = s.v3;
}

void SipHasher13::write_le(std::uint64_t v, int width) {
    const auto w = static_cast<std::size_t>(width);
    // Keeps only the low `width` bytes; width 8 is handled apart because a shift by 64 is
    // undefined.
    const std::uint64_t value = w == 8 ? v : v & ((std::uint64_t{1} << (8 * w)) - 1);
    length_ += w;
    if (ntail_ + w < 8) {
        tail_ |= value << (8 * ntail_);
        ntail_ += w;
        return;
    }
    // The value completes the pending word; what is left over starts the next.
    const std::size_t taken = 8 - ntail_;
    // With 6 bytes pending, a u32 gives taken 2: its low 2 bytes fill bytes 6 and 7 of the word,
    // and its high 2 bytes become the new tail with ntail_ 2.
    compress_word(tail_ | (ntail_ == 0 ? value : value << (8 * ntail_)));
    const std::size_t rest = w - taken;
    tail_ = rest == 0 ? 0 : value >> (8 * taken);
    ntail_ = rest;
}

void SipHasher13::write(std::string_view bytes) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void SipHasher13::write(std::span<const std::uint8_t> bytes) {
    length_ += bytes.size();
    std::size_t i = 0;
    // Complete a partial word first.
    while (ntail_ > 0 && ntail_ < 8 && i < bytes.size()) {
        tail_ |= static_cast<std::uint64_t>(bytes[i++]) << (8 * ntail_++);
    }
    if (ntail_ == 8) {
        compress_word(tail_);
        tail_ = 0;
        ntail_ = 0;
    }
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t m = 0;
        for (int k = 0; k < 8; ++k) m |= static_cast<std::uint64_t>(bytes[i + k]) << (8 * k);
        compress_word(m);
    }
    for (; i < bytes.size(); ++i) tail_ |= static_cast<std::uint64_t>(bytes[i]) << (8 * ntail_++);
}

std::uint64_t SipHasher13::finish() const {
    State s{v0_, v1_, v2_, v3_};
    // Only the length modulo 256 enters, in the top byte, above the at most 7 tail bytes.
    const std::uint64_t b = (length_ & 0xFF) << 56 | tail_;
    s.v3 ^= b;
    s.round();
    s.v0 ^= b;
    s.v2 ^= 0xFF;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace kst
