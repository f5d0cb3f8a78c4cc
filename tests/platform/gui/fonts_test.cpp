#include "platform/gui/fonts.h"

#include <string>

#include <gtest/gtest.h>

#include "ui_support/frame_driver.h"

namespace kst::gui {
namespace {

TEST(Fonts, EveryFontHasTheGlyphsTheInterfaceAndItsUsersWrite) {
    test::FrameDriver driver;
    const Fonts& fonts = driver.ctx().fonts();
    struct Case {
        const char* what;
        std::u16string glyphs;
    };
    const Case cases[] = {
        {"interface symbols", u"\u2716\u29D7\u25CF\u27F2\u27F3\u2139\u26A0\u2714"},
        {"accented Latin", u"\u00E9\u00FC\u0107"},
        {"Greek", u"\u03B1\u03B2\u03B3\u03BA\u03BC\u0394\u03A9"},
        {"Cyrillic", u"\u0411\u0435\u043B\u043E\u043A\u0451\u0407"},
        // µ ± ° × → ≤ ≥ ≈ ‰, superscript and subscript digits, en and em dash.
        {"scientific symbols", u"\u00B5\u00B1\u00B0\u00D7\u2192\u2264\u2265\u2248\u2030"
                               u"\u00B2\u00B3\u2070\u2074\u2079\u2080\u2082\u2089\u2013\u2014"},
    };
    for (ImFont* font : {fonts.body, fonts.heading, fonts.monospace}) {
        for (const Case& c : cases) {
            for (const char16_t glyph : c.glyphs) {
                EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(glyph)), nullptr)
                    << c.what << ": U+" << std::hex << static_cast<int>(glyph) << " in " << font->GetDebugName();
            }
        }
    }
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], fonts.body) << "the body font is the default";
    // The atlas is one texture: it must stay small enough for any GPU and
    // quick to build at start.
    EXPECT_LE(ImGui::GetIO().Fonts->TexWidth, 2048);
    EXPECT_LE(ImGui::GetIO().Fonts->TexHeight, 2048);
}

TEST(Fonts, AGlyphNoFontHasIsDrawnAsTheReplacementMark) {
    test::FrameDriver driver;
    ImFont* body = driver.ctx().fonts().body;
    EXPECT_EQ(body->FallbackChar, 0xFFFD);
    // A CJK ideograph and an emoji beyond the 16-bit range.
    driver.frame([] {
        ImGui::TextUnformatted("\u4E00 \U0001F62C Failed to load image!");
        EXPECT_GT(ImGui::CalcTextSize("\U0001F62C").x, 0.0F);
    });
    EXPECT_EQ(body->FindGlyph(0x4E00), body->FallbackGlyph);
}

}  // namespace
}  // namespace kst::gui
