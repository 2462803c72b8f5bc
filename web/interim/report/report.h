// Interim: the report sections and format_report() as the reshaped core
// declares them, until the core has them.
#ifndef BONDSCOPE_WEB_INTERIM_REPORT_H_
#define BONDSCOPE_WEB_INTERIM_REPORT_H_
#include <string>

#include "../../../src/report/report.h"

namespace bondscope {
struct report_sections {
  bool title = false;
  bool status = false;
};
void format_report(const save_summary& summary, report_sections sections,
                   std::string& out);
}  // namespace bondscope
#endif
