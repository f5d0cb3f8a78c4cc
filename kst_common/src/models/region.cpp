#include "models/region.h"

namespace kst {

std::string to_log_text(const Region& r) {
    std::string out = fmt::format("Region {{ id: {}, x: {}, y: {}, width: {}, height: {}, intensity: ",
                                  r.id.to_string(), r.x, r.y, r.width, r.height);
    if (r.intensity) {
        out += "Some(";
        out += to_log_text(*r.intensity);
        out += ')';
    } else {
        out += "None";
    }
    out += " }";
    return out;
}

}  // namespace kst
