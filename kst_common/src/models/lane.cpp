/*
 * Feeds lanes into a SipHash-1-3 hasher field by field, in a fixed order, nesting the region and
 * its intensity under each lane. It also checks whether two lane lists place their ROIs at the
 * same positions. The order of the writes defines the hash, so reordering or adding a write
 * changes every hash value.
 */
#include "models/lane.h"

#include <bit>
#include <limits>

#include "models/hash_feed.h"

namespace kst {
namespace {

void hash_intensity(const Intensity& v, SipHasher13& h) {
    h.write_u32(v.raw_summed);
    h.write_u32(v.background);
    h.write_u32(v.pixel_count);
    // An absent factor feeds the bit pattern of negative infinity.
    const double factor = v.loading_factor.value_or(-std::numeric_limits<double>::infinity());
    h.write_u64(std::bit_cast<std::uint64_t>(factor));
    hash_feed::reals(h, v.internal_factors);
    hash_feed::reals(h, v.loading_adjusted_internal_factors);
}

void hash_region(const Region& r, SipHasher13& h) {
    hash_feed::uuid(h, r.id);
    h.write_u32(r.x);
    h.write_u32(r.y);
    h.write_u32(r.width);
    h.write_u32(r.height);
    // The presence flag goes first, so an absent intensity feeds different bytes from a present
    // one, whose fields then follow.
    hash_feed::presence(h, r.intensity.has_value());
    if (r.intensity) hash_intensity(*r.intensity, h);
}

void hash_lane(const Lane& lane, SipHasher13& h) {
    hash_feed::boolean(h, lane.is_control);
    hash_feed::boolean(h, lane.settings.is_open);
    // The enum is fed as its ordinal widened to 64 bits, which ties the hash to the numbers listed
    // in the enum.
    hash_feed::word(h, static_cast<std::uint64_t>(lane.settings.background_detection_method));
    h.write_u32(lane.background_threshold);
    hash_feed::presence(h, lane.roi.has_value());
    if (lane.roi) hash_region(*lane.roi, h);
}

}  // namespace

// Only the counts and the per-position presence are compared; coordinates, sizes and ids are
// ignored. For example, {roi, none} matches {roi, none} but not {none, roi}.
bool same_roi_layout(const std::vector<Lane>& a, const std::vector<Lane>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].roi.has_value() != b[i].roi.has_value()) return false;
    }
    return true;
}

void hash(const std::vector<Lane>& lanes, SipHasher13& hasher) {
    // The count leads, so lists of different lengths start with different input.
    hash_feed::word(hasher, lanes.size());
    for (const Lane& lane : lanes) hash_lane(lane, hasher);
}

}  // namespace kst
