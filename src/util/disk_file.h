// Whether an open file is a file on a disk.
//
// Only such a file has positions everywhere (on Windows seeking a pipe, the
// console or the NUL device "succeeds" with a meaningless position of 0),
// can be the scan's source there, and can be emptied.  One test for the
// scanner's streams and for opening the destination alike.
#ifndef BONDSCOPE_UTIL_DISK_FILE_H_
#define BONDSCOPE_UTIL_DISK_FILE_H_

namespace bondscope {

/// 1 when the open descriptor `fd` is a file on a disk (POSIX: a regular
/// file), 0 when it is anything else (a pipe, a device, a console), -1 with
/// errno set when that cannot be told.
int is_disk_file(int fd);

}  // namespace bondscope

#endif  // BONDSCOPE_UTIL_DISK_FILE_H_
