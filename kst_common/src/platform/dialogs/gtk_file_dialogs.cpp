#include "platform/dialogs/gtk_file_dialogs.h"

#include <string>

#include <gtk/gtk.h>

#include "platform/log/log.h"

namespace kst::dialogs {
namespace {

constexpr std::string_view kTarget = "kst_common::platform::dialogs";

bool gtk_ready() {
    static const bool ready = [] {
        // GTK would switch the whole process to the user's locale, and with
        // it how C and ImGui format and parse numbers from then on.
        gtk_disable_setlocale();
        const bool ok = gtk_init_check(nullptr, nullptr) != FALSE;
        if (!ok) log::error(kTarget, "GTK could not be initialised; file dialogs are unavailable");
        return ok;
    }();
    return ready;
}

// Lets GTK finish what the closed dialog left (unmapping its window).
void drain_gtk_events() {
    while (gtk_events_pending() != FALSE) gtk_main_iteration();
}

std::optional<std::filesystem::path> run_chooser(GtkWidget* dialog) {
    std::optional<std::filesystem::path> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)); file != nullptr) {
            chosen = std::filesystem::path(file);
            g_free(file);
        }
    }
    gtk_widget_destroy(dialog);
    drain_gtk_events();
    return chosen;
}

GtkWidget* make_chooser(std::string_view title, GtkFileChooserAction action, const char* accept_label) {
    const std::string title_text(title);
    return gtk_file_chooser_dialog_new(title_text.c_str(), nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                       accept_label, GTK_RESPONSE_ACCEPT, nullptr);
}

}  // namespace

std::optional<std::filesystem::path> GtkFileDialogs::pick_folder(std::string_view title) {
    if (!gtk_ready()) return std::nullopt;
    GtkWidget* dialog = make_chooser(title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select");
    return run_chooser(dialog);
}

std::optional<std::filesystem::path> GtkFileDialogs::save_file(
    std::string_view title, std::string_view default_file_name,
    const std::optional<std::filesystem::path>& start_folder) {
    if (!gtk_ready()) return std::nullopt;
    GtkWidget* dialog = make_chooser(title, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    // A folder GTK cannot show leaves the dialog where GTK starts it.
    if (start_folder) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start_folder->c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), std::string(default_file_name).c_str());
    return run_chooser(dialog);
}

}  // namespace kst::dialogs
