#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/siphash.h"
#include "platform/uuid.h"

// How the change-detection hash feeds the parts of a record: integers at
// their width, booleans as one byte, enumerations and presence marks as one
// 64-bit word, lists as their length then their elements, texts as their
// bytes then 0xFF, paths component by component, UUIDs as their 16 bytes.
namespace kst::hash_feed {

inline void boolean(SipHasher13& h, bool v) { h.write_u8(v ? 1 : 0); }
inline void word(SipHasher13& h, std::uint64_t v) { h.write_u64(v); }
inline void presence(SipHasher13& h, bool present) { h.write_u64(present ? 1 : 0); }
inline void text(SipHasher13& h, std::string_view s) {
    h.write(s);
    h.write_u8(0xFF);
}
inline void uuid(SipHasher13& h, const Uuid& id) { h.write(id.bytes()); }
void path(SipHasher13& h, const std::filesystem::path& p);
void reals(SipHasher13& h, const std::vector<double>& values);

}  // namespace kst::hash_feed
