#pragma once
// The syntax files that open each data table in the statistics package: where
// the data file is, how it is delimited, its variables with their formats and
// labels, and for two tables a computed variable. Lines end with CR LF.

#include <filesystem>
#include <string>

namespace kivra {

enum class SyntaxTable { detailed, summary, one_cycle };

// "kivradet.dat", "kivramr.dat", "kivracyc.dat".
const char* data_file_name(SyntaxTable table);
// "kivradet.SPS", "kivrasum.SPS", "kivracyc.SPS".
const char* syntax_file_name(SyntaxTable table);
// "The file kivradet.dat doesn't exist." and likewise.
std::string missing_data_message(SyntaxTable table);

// The syntax file's text for a data file at `data_path`. An apostrophe in the
// path is doubled, as the package's quoting asks, so the path stays one string.
std::string syntax_file_text(SyntaxTable table, const std::string& data_path);

// The data path named by a syntax file written in `folder`: the absolute
// folder without a trailing separator (unless it is the root), "/" and the
// data file's name.
std::string data_path_in(const std::filesystem::path& folder, SyntaxTable table);

enum class SyntaxFileResult {
  written,        // the syntax file was created
  already_there,  // an existing syntax file was left alone
  missing_data,   // no data file: message holds the button's message
  failed,         // the file could not be written: message says why
};

struct SyntaxFileOutcome {
  SyntaxFileResult result;
  std::string message;
  std::filesystem::path syntax_path;  // the file to open when written or already there
};

// WriteSyntaxFile without the opening: checks for the data file in `folder`,
// and writes the syntax file there when there is none yet. A path holding a
// line break or another control character is refused, since the package
// would read the rest of it as commands.
SyntaxFileOutcome write_syntax_file(SyntaxTable table, const std::filesystem::path& folder);

}  // namespace kivra
