#include "ui/syntax_file_actions.h"

#include <QString>
#include <QStringList>

#include "ui/desktop_services.h"

namespace kivra::ui {

namespace {

QString path_text(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

QString no_application_message(const std::filesystem::path& syntax_file, const std::filesystem::path& data_file) {
  return QString("The syntax file %1 is written, but no application could open it (nor could the spreadsheet "
                 "program open the table %2). Open the syntax file in your statistics package.")
      .arg(path_text(syntax_file), path_text(data_file));
}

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
  const std::filesystem::path syntax = outcome.syntax_path;
  const std::filesystem::path data = where / data_file_name(table);
  // The windows and the services live as long as the program, so the answer
  // may come after this function has returned.
  services.open_document(path_text(syntax), [&services, parent, syntax, data] {
    // The path goes to the program as one argument, whatever characters it
    // holds, and no shell ever reads it; being absolute, it never reads as an
    // option either.
    if (services.start_program(kSpreadsheetProgram, {kSpreadsheetOption, path_text(data)})) return;
    services.show_message(parent, no_application_message(syntax, data));
  });
}

}  // namespace kivra::ui
