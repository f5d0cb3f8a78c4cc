/*
 * Makes random version-4 UUIDs from getrandom, prints them as lower-case 8-4-4-4-12 text, and
 * parses four text forms. parse strips a urn or brace wrapper and keeps its length as an offset.
 * It then sends 36-character bodies to parse_hyphenated, which checks group lengths and collects
 * the 32 digits, and 32-character bodies straight to parse_digits, which packs digit pairs into
 * bytes. Error positions are 1-based in the whole input.
 */
#include "platform/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

namespace kst {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The character counts of the five hyphen-separated groups.
constexpr std::array<std::size_t, 5> kGroupLengths{8, 4, 4, 4, 12};

// The length comes from the lead byte alone, so the message quotes a whole multi-byte character
// rather than one byte; substr clamps at the end of the text.
std::string describe_char(std::string_view text, std::size_t index) {
    // Report the whole UTF-8 character that starts at the index.
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(text[index]);
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    return std::string(text.substr(index, len));
}

// hex must hold at least 32 characters; whole and offset only place the error, at position offset
// + i + 1.
std::expected<Uuid, std::string> parse_digits(std::string_view hex, std::string_view whole,
                                              std::size_t offset) {
    Uuid::Bytes bytes{};
    for (std::size_t i = 0; i < 32; ++i) {
        const int v = hex_value(hex[i]);
        if (v < 0) {
            return std::unexpected(fmt::format(
                "invalid character: expected an optional prefix of `urn:uuid:` followed by "
                "[0-9a-fA-F-], found `{}` at {}",
                describe_char(whole, offset + i), offset + i + 1));
        }
        // Two digits fill one byte, high nibble first: "a5" becomes 0xA5.
        bytes[i / 2] = static_cast<std::uint8_t>(bytes[i / 2] << 4 | v);
    }
    return Uuid(bytes);
}

std::expected<Uuid, std::string> parse_hyphenated(std::string_view body, std::string_view whole,
                                                  std::size_t offset) {
    char digits[32];
    std::size_t count = 0;
    std::size_t pos = 0;
    for (std::size_t group = 0; group < kGroupLengths.size(); ++group) {
        for (std::size_t k = 0; k < kGroupLengths[group]; ++k, ++pos) {
            // A hyphen before a group is full reports how many digits that group had, so
            // "1234-..." gives group 1, expected 8, found 4.
            if (body[pos] == '-') {
                return std::unexpected(fmt::format(
                    "invalid group length in group {}: expected {}, found {}", group + 1,
                    kGroupLengths[group], k));
            }
            if (hex_value(body[pos]) < 0) {
                return std::unexpected(fmt::format(
                    "invalid character: expected an optional prefix of `urn:uuid:` followed by "
                    "[0-9a-fA-F-], found `{}` at {}",
                    describe_char(whole, offset + pos), offset + pos + 1));
            }
            digits[count++] = body[pos];
        }
        // A hyphen is required only after each of the first four groups; the fifth group ends the
        // 36 characters.
        if (group + 1 < kGroupLengths.size()) {
            if (body[pos] != '-') {
                return std::unexpected(fmt::format(
                    "invalid group length in group {}: expected {}, found more",
                    group + 1, kGroupLengths[group]));
            }
            ++pos;
        }
    }
    const std::string_view hex(digits, count);
    // Every digit was checked above, so this call only packs the bytes.
    return parse_digits(hex, hex, 0);
}

}  // namespace

Uuid Uuid::new_v4() {
    Bytes bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may fill fewer bytes than asked, so the loop continues from filled, and an
        // EINTR interruption retries without counting.
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Without a random source no identity can be made; this is a broken
            // system, not an input error.
            throw std::runtime_error(fmt::format("getrandom failed: {}", std::strerror(errno)));
        }
        filled += static_cast<std::size_t>(n);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::expected<Uuid, std::string> Uuid::parse(std::string_view text) {
    std::string_view body = text;
    std::size_t offset = 0;
    constexpr std::string_view kUrn = "urn:uuid:";
    // 45 is the prefix plus 36 characters, and 38 is a hyphenated form in braces. A wrapper around
    // a body of any other length is left on, so "urn:uuid:" followed by 32 digits fails as length
    // 41.
    if (body.size() == 45 && body.starts_with(kUrn)) {
        body.remove_prefix(kUrn.size());
        offset = kUrn.size();
    } else if (body.size() == 38 && body.front() == '{' && body.back() == '}') {
        body = body.substr(1, 36);
        offset = 1;
    }
    if (body.size() == 36) return parse_hyphenated(body, text, offset);
    if (body.size() == 32) return parse_digits(body, text, offset);
    return std::unexpected(fmt::format(
        "invalid length: expected length 32 for simple format, found {}", text.size()));
}

std::string Uuid::to_string() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, giving digit groups of 8, 4, 4, 4 and 12.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[bytes_[i] >> 4]);
        out.push_back(kHex[bytes_[i] & 0x0F]);
    }
    return out;
}

}  // namespace kst
