#pragma once
// The "Open" buttons of the output tables and the Program menu's entries: a
// data table is opened in the statistics package through its syntax file,
// which is written once, beside the table, when there is none yet. When the
// desktop has no application for the syntax file, the table goes to the
// spreadsheet program instead.

#include <filesystem>

#include "engine/syntax_files.h"

class QString;
class QWidget;

namespace kivra::ui {

class DesktopServices;

// The spreadsheet program and the argument that asks it for a spreadsheet;
// the data file's path follows as one more argument.
inline constexpr const char* kSpreadsheetProgram = "libreoffice";
inline constexpr const char* kSpreadsheetOption = "--calc";

// What the user is told when neither the syntax file nor, in the spreadsheet
// program, the table could be opened.
QString no_application_message(const std::filesystem::path& syntax_file, const std::filesystem::path& data_file);

// `folder` is where the run writes its tables. Messages (a missing data file,
// a syntax file that cannot be written) go to a message box over `parent`.
void open_output_table(SyntaxTable table, const std::filesystem::path& folder, DesktopServices& services,
                       QWidget* parent);

}  // namespace kivra::ui
