#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kst {

// Whether the settings dialog is open; kept once per window.
struct PageUiState {
    static constexpr std::string_view kKeyText = "page_ui_state";
    static constexpr std::string_view kTypeName = "PageUiState";

    bool show_settings = false;

    // (show_settings:false)
    [[nodiscard]] std::string to_text() const;
    static std::expected<PageUiState, std::string> from_text(std::string_view text);

    friend bool operator==(const PageUiState&, const PageUiState&) = default;
};

}  // namespace kst
