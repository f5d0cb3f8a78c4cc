#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "models/app.h"
#include "models/data.h"
#include "models/experiment.h"
#include "models/intensity.h"

// The File menu's export actions: each builds its CSV text, asks for a file
// name in the save dialog (which starts in the experiment's workspace
// folder), writes the file and tells the user the outcome (toast "Export
// Successful", or alert "Data export failed." when the dialog is cancelled
// or the file cannot be written).
namespace kst::file_menu {

// The menu entry and dialog title of an intensity table ("Mean Intensity CSV").
std::string_view export_title(IntensityCalcMethod method);
// The dialog's default file name of an intensity table ("mean_intensity.csv").
std::string_view export_file_name(IntensityCalcMethod method);

// File, Export: the intensity table of every image of the experiment,
// recalculated first.
void export_intensities_to_csv(Experiment& experiment, IntensityCalcMethod method);

// File, Audit Image: the audit table of the image shown on the Data tab (the
// image at the current tab's index; an index naming no image fails the export
// without a dialog).
void audit_image(const Experiment& experiment);

// The audit's default file name: the image file's name without its last
// extension, then "_audit.csv"; nothing before it when the path has no file
// name or the name is not valid UTF-8.
std::string audit_file_name(const std::filesystem::path& rel_path);

}  // namespace kst::file_menu

namespace kst::widgets {

// The first menu of the menu bar: Open (while no experiment is open or
// being opened), the three intensity exports and the audit of the shown
// image, and Close.
struct FileMenu {
    AppState& state;

    void ui();
};

}  // namespace kst::widgets
