# Cross compiling for Linux on s390x, a 64-bit big-endian processor, with
# Debian's cross compiler (g++-s390x-linux-gnu); programs built here run
# under qemu-s390x.  Nothing is shipped for it: the build exists to show that
# the program gives the same bytes where the byte order is the other one.
# See linux-cross.cmake.
set(BONDSCOPE_CROSS_TRIPLE s390x-linux-gnu)
set(BONDSCOPE_CROSS_PROCESSOR s390x)
set(BONDSCOPE_DEBIAN_ARCH s390x)
set(BONDSCOPE_QEMU_NAME qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
