#include "ui/syntax_file_actions.h"

#include <QString>
#include <QStringList>

#include "ui/desktop_services.h"

namespace kivra::ui {

namespace {

QString path_text(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

void open_output_table(SyntaxTable table, const std::filesystem::path& folder, DesktopServices& services,
                       QWidget* parent) {
  std::error_code ec;
  std::filesystem::path where = std::filesystem::absolute(folder, ec);
  if (ec) where = folder;
  const SyntaxFileOutcome outcome = write_syntax_file(table, where);
  switch (outcome.result) {
    case SyntaxFileResult::missing_data:
    case SyntaxFileResult::failed:
      services.show_message(parent, QString::fromStdString(outcome.message));
      return;
    case SyntaxFileResult::written:
    case SyntaxFileResult::already_there:
      break;
  }
  if (services.open_document(path_text(outcome.syntax_path))) return;
  // The path goes to the program as one argument, whatever characters it
  // holds, and no shell ever reads it; being absolute, it never reads as an
  // option either.
  services.start_program(kSpreadsheetProgram, {kSpreadsheetOption, path_text(where / data_file_name(table))});
}

}  // namespace kivra::ui
