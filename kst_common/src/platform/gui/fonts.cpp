#include "platform/gui/fonts.h"

#include <filesystem>
#include <string_view>

#include <imgui_freetype.h>

#include "platform/log/log.h"

namespace kst::gui {
namespace {

// Where Debian's fonts-dejavu-core and fonts-symbola put the files.
constexpr std::string_view kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::string_view kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr std::string_view kSymbols = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";

constexpr float kBodySize = 16.0F;
constexpr float kHeadingSize = 22.0F;
constexpr float kMonoSize = 15.0F;

// Latin with its accented letters, Greek and Cyrillic (protein and file
// names: β-actin, α-tubulin), punctuation with the dashes, the super- and
// subscript digits, the mathematical operators (≤, ≥, ≈, ±), and the symbol
// blocks the interface draws from (check marks, crosses, circles,
// hourglasses, arrows, the information sign), plus the replacement mark.
// µ, ±, °, × and ‰ lie in the Latin-1 and punctuation ranges. ImGui keeps
// the pointer.
constexpr ImWchar kGlyphRanges[] = {
    0x0020, 0x024F,  // Basic Latin to Latin Extended-B
    0x0370, 0x03FF,  // Greek and Coptic
    0x0400, 0x052F,  // Cyrillic, Cyrillic Supplement
    0x2000, 0x209F,  // General Punctuation, Superscripts and Subscripts
    0x2100, 0x21FF,  // Letterlike Symbols, Arrows
    0x2200, 0x22FF,  // Mathematical Operators
    0x2500, 0x27BF,  // Box Drawing to Dingbats
    0x27F0, 0x27FF,  // Supplemental Arrows-A
    0x2980, 0x29FF,  // Miscellaneous Mathematical Symbols-B
    0xFFFD, 0xFFFD,  // Replacement character
    0,
};

bool exists(std::string_view path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// One font at `size` with the symbol font merged in; ImGui's own font when
// the file is missing.
ImFont* add_font(ImFontAtlas& atlas, std::string_view file, float size) {
    if (!exists(file)) {
        log::warn("kst_common::platform::gui", "Font file {} is missing; using the built-in font", file);
        ImFontConfig config;
        config.SizePixels = size;
        return atlas.AddFontDefault(&config);
    }
    ImFont* font = atlas.AddFontFromFileTTF(std::string(file).c_str(), size, nullptr, kGlyphRanges);
    if (exists(kSymbols)) {
        ImFontConfig merge;
        merge.MergeMode = true;
        atlas.AddFontFromFileTTF(std::string(kSymbols).c_str(), size, &merge, kGlyphRanges);
    } else {
        log::warn("kst_common::platform::gui", "Symbol font {} is missing; some symbols show as replacement marks",
                  kSymbols);
    }
    return font;
}

}  // namespace

Fonts load_fonts(ImFontAtlas& atlas) {
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    Fonts fonts;
    fonts.body = add_font(atlas, kSans, kBodySize);
    fonts.heading = add_font(atlas, kSans, kHeadingSize);
    fonts.monospace = add_font(atlas, kMono, kMonoSize);
    return fonts;
}

}  // namespace kst::gui
