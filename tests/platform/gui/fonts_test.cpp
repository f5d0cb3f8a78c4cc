#include "platform/gui/fonts.h"

#include <gtest/gtest.h>

#include "ui_support/frame_driver.h"

namespace kst::gui {
namespace {

TEST(Fonts, EveryFontHasTheGlyphsTheInterfaceShows) {
    test::FrameDriver driver;
    const Fonts& fonts = driver.ctx().fonts();
    // Cross, hourglass, circle, the two turning arrows, the information
    // sign, the warning sign, the check mark and accented letters.
    const ImWchar glyphs[] = {0x2716, 0x29D7, 0x25CF, 0x27F2, 0x27F3, 0x2139, 0x26A0, 0x2714, 0x00E9, 0x00FC, 0x0107};
    for (ImFont* font : {fonts.body, fonts.heading, fonts.monospace}) {
        for (const ImWchar glyph : glyphs) {
            EXPECT_NE(font->FindGlyphNoFallback(glyph), nullptr) << std::hex << glyph << " in " << font->GetDebugName();
        }
    }
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], fonts.body) << "the body font is the default";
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
