// The driver: command line, help text and the scan loop over one input.
#ifndef BONDSCOPE_APP_RUN_H_
#define BONDSCOPE_APP_RUN_H_

#include <functional>
#include <string>

#include "report/report.h"
#include "save/save_block.h"
#include "scan/block_scanner.h"

namespace bondscope {

/// What the command line asks for.  File names are kept whole.
struct command_line {
  bool help = false;
  bool show_status = false;
  bool show_title = false;
  bool invalid = false;       ///< an option letter other than h, s or t
  std::string source{};       ///< empty: not given
  std::string destination{};  ///< empty: report to standard output

  bool operator==(const command_line&) const = default;
};

/// Examines arguments 1 to argc - 1 in order.  An argument beginning with
/// '-' is a group of option letters, folded to lower case (ASCII A-Z only);
/// a lone '-' sets nothing.  Any other argument names the source, then the
/// destination; a third name is ignored, and an empty one fills no slot.
command_line parse_command_line(int argc, const char* const* argv);

/// The scan loop: each save block `scanner` finds, in the order of the
/// source, decoded, its report formatted with `sections` and appended to
/// `text`, then `save_done(summary, text)` called.  What `text` keeps from
/// one save to the next is the caller's choice: the program lets reports
/// gather into a batch it writes once the batch is full; the web page's
/// entry point hands each report to the page and empties `text`.
void for_each_save(
    block_scanner& scanner, report_sections sections, std::string& text,
    const std::function<void(const save_summary&, std::string&)>& save_done);

/// Runs the whole program and returns its exit status.  Failures end the
/// process through fatal() instead of returning.
int run(int argc, const char* const* argv);

}  // namespace bondscope

#endif  // BONDSCOPE_APP_RUN_H_
