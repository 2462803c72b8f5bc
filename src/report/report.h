// A save's report, as the bytes the program writes for it.
//
// Each save's report is, in this order: the title line (when asked for), the
// affection table (always), the status table (when asked for) and an empty
// line.  Text is Shift-JIS bytes: the headers' Japanese words are written as
// such, names and titles pass through as the bytes they already are, and
// every width counts bytes (a kana counts 2).  Lines end in a line feed; a
// text stream on a platform that ends lines in CR LF translates it.
#ifndef BONDSCOPE_REPORT_REPORT_H_
#define BONDSCOPE_REPORT_REPORT_H_

#include <string>

#include "save/save_block.h"

namespace bondscope {

/// The optional sections a report holds.
struct report_sections {
  bool title = false;   ///< the title line, before the affection table
  bool status = false;  ///< the status table, after it
};

/// Appends "[" TITLE "]\n".  The title is data from the file, so each control
/// byte in it (0x01-0x1F, 0x7F) is written as '?': it can neither drive the
/// terminal nor break the report into extra lines.  No Shift-JIS character
/// contains such a byte, so real titles are unchanged.
void write_title(std::string& out, const save_summary& summary);

/// Appends the header line "名前 ... 会話 戦闘" and one line per affection
/// index: the name of the character in party slot 3, 2, 5 and 1, its talk
/// points and its battle points.
void write_affection(std::string& out, const save_summary& summary);

/// Appends the header line and one line per party slot 0-8: name, level, hp,
/// mp, experience, strength, speed, vitality, magic, spirit and luck.
void write_status(std::string& out, const save_summary& summary);

/// Appends one save's whole report: the sections asked for, in order, and
/// the empty line that ends every save's report.
void format_report(const save_summary& summary, report_sections sections,
                   std::string& out);

}  // namespace bondscope

#endif  // BONDSCOPE_REPORT_REPORT_H_
