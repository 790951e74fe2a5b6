#pragma once
// The report as one HTML page that holds its pictures (PNG data in the page),
// needs no script and fetches nothing, so that it can be mailed, archived and
// opened anywhere; the CSV files it links to lie beside it in report/.

#include <map>
#include <string>

#include "report/report_model.h"
#include "study/study_folder.h"

namespace kivra::batch {


// `pictures` holds the PNG of each chart by its name; `folder` is the folder
// reported on, as the user named it; `program` the program that writes the page.
std::string report_page(const ReportModel& model, const std::map<std::string, std::string>& pictures,
                        const std::string& folder, const std::string& program);

// Text for HTML: & < > " ' as entities.
std::string html_text(const std::string& text);

}  // namespace kivra::batch
