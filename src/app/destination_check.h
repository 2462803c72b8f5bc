// Making sure a report never replaces saves.
//
// A destination is emptied before the report is written into it.  A file
// that already holds saves (a second card named by mistake, both cards of a
// folder given through a wildcard, two cards dropped on the program
// together) would be lost to a report.  So an existing destination that is
// a regular file is searched first, exactly as a source is: read as it is
// or decompressed when its first bytes say so, in the scan's bounded
// memory.  Only a file in which no save is found is emptied.
#ifndef BONDSCOPE_APP_DESTINATION_CHECK_H_
#define BONDSCOPE_APP_DESTINATION_CHECK_H_

#include <cstdio>
#include <string>

namespace bondscope {

/// Searches the file that `stream` reads (binary, unbuffered, positioned at
/// its first byte; it stays the caller's to close) for a save.  One found
/// is fatal: "Destination holds saves".  A file that cannot be read through
/// is fatal too, with the message its scan would give ("Fatal error in
/// fread():" and the error text, damaged compressed data named by `path`),
/// so that what cannot be checked is never emptied.  Returns when the file
/// holds no save.
void check_destination_holds_no_saves(std::FILE* stream,
                                      const std::string& path);

}  // namespace bondscope

#endif  // BONDSCOPE_APP_DESTINATION_CHECK_H_
