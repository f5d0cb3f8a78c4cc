/*
 * Builds the CSV exports of the File menu and draws the menu itself. Every export passes through
 * save_as, which asks for a path starting in the workspace folder, writes the text and reports the
 * outcome as a toast or an alert. The intensity exports take their title and default file name
 * from export_table by method. The audit export takes the shown image's index from the current tab
 * and derives its file name from the image path. FileMenu::ui enables each entry from the app
 * state read in the same frame.
 */
#include "widgets/file_menu.h"

#include "models/alert.h"
#include "models/toast.h"
#include "platform/atomic_file.h"
#include "platform/dialogs/file_dialogs.h"
#include "platform/gui/items.h"
#include "platform/gui/labels.h"
#include "platform/log/log.h"
#include "platform/text_escape.h"

namespace kst::file_menu {
namespace {

constexpr std::string_view kTarget = "kst_common::widgets::file_menu";

// Asks where to save `text`, starting in the experiment's workspace folder,
// and writes it there. The write replaces the file as a whole, so a failure
// leaves an older export at that path untouched. A link chosen in the dialog
// is followed: the export goes where the user pointed.
void save_as(const Experiment& experiment, std::string_view title, std::string_view default_file_name,
             const std::string& text) {
    const auto path = dialogs::file_dialogs().save_file(title, default_file_name, experiment.metadata.workspace);
    // A cancelled dialog gives no path and is reported with the same alert as a failed write.
    if (!path || !write_file_atomically(*path, text, LinkAtPath::Follow)) {
        alert::add_alert_from_code(AlertCode::DataExportFailed);
        return;
    }
    toast::add_toast_from_code(ToastCode::ExportSuccessful);
}

struct ExportTable {
    std::string_view title;  // also the menu entry
    std::string_view file_name;
};

ExportTable export_table(IntensityCalcMethod method) {
    switch (method) {
        case IntensityCalcMethod::AverageWoBackground: return {"Mean Intensity CSV", "mean_intensity.csv"};
        case IntensityCalcMethod::SumWoBackground: return {"Sum Intensity CSV", "sum_intensity.csv"};
        case IntensityCalcMethod::NormalizedWoBackground:
            return {"Normalized Intensity CSV", "normalized_intensity.csv"};
    }
    // Reached only for a value outside the three named methods; it falls back to the mean table.
    return {"Mean Intensity CSV", "mean_intensity.csv"};
}

}  // namespace

std::string_view export_title(IntensityCalcMethod method) { return export_table(method).title; }

std::string_view export_file_name(IntensityCalcMethod method) { return export_table(method).file_name; }

void export_intensities_to_csv(Experiment& experiment, IntensityCalcMethod method) {
    log::info(kTarget, "Exporting intensities to CSV with method: {}", method);
    const std::string text = experiment.data.export_intensities_to_csv(method);
    save_as(experiment, export_title(method), export_file_name(method), text);
}

void audit_image(const Experiment& experiment) {
    const auto& images = experiment.data.images;
    if (experiment.current_tab.ind >= images.size()) {
        alert::add_alert_from_code(AlertCode::DataExportFailed);
        return;
    }
    const ImageData& image = images[experiment.current_tab.ind];
    const std::string text = image.to_audit_csv();
    save_as(experiment, "Audit Image CSV", audit_file_name(image.rel_path), text);
}

std::string audit_file_name(const std::filesystem::path& rel_path) {
    const std::filesystem::path file_name = rel_path.filename();
    std::string stem;
    // Example: "gels/a.b.tif" gives stem "a.b" and so "a.b_audit.csv"; an empty file name, "." or
    // ".." leaves the stem empty, giving "_audit.csv".
    if (!file_name.empty() && file_name != "." && file_name != "..") {
        stem = file_name.stem().string();
        if (!is_valid_utf8(stem)) stem.clear();
    }
    return stem + "_audit.csv";
}

}  // namespace kst::file_menu

namespace kst::widgets {
namespace {

constexpr IntensityCalcMethod kExportMethods[] = {
    IntensityCalcMethod::AverageWoBackground,
    IntensityCalcMethod::SumWoBackground,
    IntensityCalcMethod::NormalizedWoBackground,
};

}  // namespace

void FileMenu::ui() {
    if (!gui::begin_menu("File")) return;
    Experiment* experiment = state.current_experiment ? &*state.current_experiment : nullptr;
    if (gui::menu_item("Open", nullptr, false, experiment == nullptr && state.load_state != AppLoadState::Loading)) {
        state.load_or_create(dialogs::file_dialogs());
        // Read again after loading, so that Export, Audit and Close below already reflect a newly
        // opened experiment in this same frame.
        experiment = state.current_experiment ? &*state.current_experiment : nullptr;
    }
    if (gui::begin_menu("Export", experiment != nullptr)) {
        for (const IntensityCalcMethod method : kExportMethods) {
            const std::string title(file_menu::export_title(method));
            // The null check guards the call even though the submenu is disabled without an
            // experiment.
            if (gui::menu_item(title.c_str()) && experiment != nullptr) {
                file_menu::export_intensities_to_csv(*experiment, method);
            }
        }
        ImGui::EndMenu();
    }
    const bool image_shown = experiment != nullptr && experiment->current_tab.category == TabCategory::Data;
    // image_shown is true only when experiment is non-null, so the dereference runs only with an
    // experiment open.
    if (gui::menu_item("Audit Image", nullptr, false, image_shown)) file_menu::audit_image(*experiment);
    if (image_shown) {
        gui::hover_text("Creates a CSV of all data used for internal calculation.\nA row corresponds to a lane.");
    }
    if (gui::menu_item("\u2716 Close", nullptr, false, experiment != nullptr)) state.close_experiment();
    // Closes the File menu; this is reached only when begin_menu opened it, because the function
    // returns early otherwise.
    ImGui::EndMenu();
}

}  // namespace kst::widgets
