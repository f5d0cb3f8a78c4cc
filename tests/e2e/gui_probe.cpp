// A small application on the window shell for the end-to-end tests of the
// GUI platform: panels, a toggle switch kept in the persisted widget memory,
// an alert, a toast, a grey gradient drawn through a texture, whether ImGui
// knows where the pointer is and, when KST_PROBE_DIALOG is set, the folder
// dialog opened over the running window. It prints what a test needs to find
// and check on its standard output.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/image/gray_image.h"

#include "platform/dialogs/file_dialogs.h"
#include "platform/gui/alert_list.h"
#include "platform/gui/panels.h"
#include "platform/gui/toast_list.h"
#include "platform/gui/toggle_switch.h"
#include "platform/gui/window_shell.h"

namespace {

using namespace kst;

// The toggle's value as a persisted record.
struct ProbeToggle {
    static constexpr std::string_view kTypeName = "ProbeToggle";
    bool on = false;
    [[nodiscard]] std::string to_text() const { return on ? "(on:true)" : "(on:false)"; }
    static std::expected<ProbeToggle, std::string> from_text(std::string_view text) {
        if (text == "(on:true)") return ProbeToggle{true};
        if (text == "(on:false)") return ProbeToggle{false};
        return std::unexpected("not a toggle");
    }
};

class Probe final : public gui::App {
public:
    explicit Probe(gui::CreationContext& creation) {
        const auto toggle = creation.ctx.memory().get_persisted<ProbeToggle>(toggle_id());
        std::printf("toggle restored: %s\n", toggle ? (toggle->on ? "on" : "off") : "none");
        std::fflush(stdout);
        toasts_.push_back(state::Toast{.message = "Experiment Loaded", .duration = std::chrono::seconds(3600)});
        alerts_.push_back({"Workspace does not exist.", state::AlertKind::Error, {255, 128, 128, 255}});
        alerts_.push_back({"Failed to process all data files.", state::AlertKind::Warning, {255, 255, 224, 255}});
    }

    void update(gui::Context& ctx, gui::Frame& frame) override {
        ProbeToggle toggle = ctx.memory().get_persisted<ProbeToggle>(toggle_id()).value_or(ProbeToggle{});
        gui::PanelRegion& screen = ctx.screen();
        gui::show_panel(screen, "top", {.edge = gui::Edge::Top}, [] { ImGui::TextUnformatted("Kestrane GUI probe \u2716 \u29D7 \u25CF \u27F2 \u27F3 \u2139 \u00E9"); });
        gui::show_panel(screen, "bottom", {.edge = gui::Edge::Bottom}, [] { ImGui::TextUnformatted("Status bar"); });
        gui::show_panel(screen, "left", {.edge = gui::Edge::Left, .default_width = 150.0F, .min_width = 96.0F, .resizable = true},
                        [] { ImGui::TextUnformatted("Explorer"); });
        gui::show_central_panel(screen, "central", [&] {
            gui::AlertList{"main"}.show(alerts_);
            ImGui::TextUnformatted("Toggle:");
            ImGui::SameLine();
            gui::toggle_switch("##toggle", &toggle.on);
            report_position("toggle", reported_toggle_);
            // Four screen points per pixel, so samples land well inside one.
            ImGui::Image(ctx.textures().gray_texture(gradient_),
                         ImVec2(static_cast<float>(gradient_.width) * 4.0F, static_cast<float>(gradient_.height) * 4.0F));
            report_position("image", reported_image_);
        });
        gui::ToastList{"toasts_main", 3}.show(toasts_);
        report_pointer();
        ctx.memory().insert_persisted(toggle_id(), toggle);
        ctx.request_repaint_after(std::chrono::seconds(1));
        if (++frames_ == 3 && std::getenv("KST_PROBE_DIALOG") != nullptr) ask_for_folder(frame);
    }

    void save(state::Store& store) override { store.set_string("probe_saves", std::to_string(++saves_)); }

private:
    static ImGuiID toggle_id() { return gui::global_id("probe_toggle"); }

    // Prints "<what> at X Y W H" for the last item, once.
    static void report_position(const char* what, bool& reported) {
        if (reported) return;
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 size = ImGui::GetItemRectSize();
        std::printf("%s at %d %d %d %d\n", what, static_cast<int>(min.x), static_cast<int>(min.y),
                    static_cast<int>(size.x), static_cast<int>(size.y));
        std::fflush(stdout);
        reported = true;
    }

    // Prints "pointer known" or "pointer unknown" whenever that changes.
    void report_pointer() {
        const bool known = ImGui::IsMousePosValid();
        if (pointer_known_ == known) return;
        std::printf("pointer %s\n", known ? "known" : "unknown");
        std::fflush(stdout);
        pointer_known_ = known;
    }

    // Black to white from left to right; an odd width tests the row layout.
    static GrayImage make_gradient() {
        constexpr std::uint32_t kWidth = 51;
        constexpr std::uint32_t kHeight = 20;
        std::vector<std::uint8_t> bytes(std::size_t{kWidth} * kHeight);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % kWidth * 5);
        return GrayImage::make(kWidth, kHeight, std::move(bytes));
    }

    static void ask_for_folder(gui::Frame& frame) {
        const auto folder = dialogs::file_dialogs().pick_folder("Open: Select Experiment Workspace");
        std::printf("folder chosen: %s\n", folder ? folder->c_str() : "(cancelled)");
        std::fflush(stdout);
        if (frame.store != nullptr && folder) frame.store->set_string("probe_folder", folder->string());
    }

    std::deque<state::Toast> toasts_;
    std::vector<state::Alert> alerts_;
    GrayImage gradient_ = make_gradient();
    int frames_ = 0;
    int saves_ = 0;
    bool reported_toggle_ = false;
    bool reported_image_ = false;
    std::optional<bool> pointer_known_;
};

}  // namespace

int main() {
    const auto result = gui::run_native("Kestrane GUI probe", [](gui::CreationContext& creation) {
        return std::make_unique<Probe>(creation);
    });
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().debug().c_str());
        return 1;
    }
    return 0;
}
