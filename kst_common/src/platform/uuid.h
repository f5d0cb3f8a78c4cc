#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kst {

// A 128-bit UUID, stored as its 16 bytes in text order.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A random version-4 UUID from the operating system's random source.
    static Uuid new_v4();
    // Parses the hyphenated form (either letter case), the 32-digit form,
    // the braced form and the "urn:uuid:" form. On failure the error is a
    // description of the fault.
    static std::expected<Uuid, std::string> parse(std::string_view text);

    [[nodiscard]] const Bytes& bytes() const { return bytes_; }
    [[nodiscard]] bool is_nil() const { return bytes_ == Bytes{}; }
    // 36 characters: lower-case hexadecimal in groups of 8-4-4-4-12.
    [[nodiscard]] std::string to_string() const;

    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

}  // namespace kst
