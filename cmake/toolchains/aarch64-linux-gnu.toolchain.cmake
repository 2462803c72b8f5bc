# Cross compiling for Linux on 64-bit ARM (aarch64) with Debian's cross
# compiler (g++-aarch64-linux-gnu); programs built here run under
# qemu-aarch64.  See linux-cross.cmake.
set(BONDSCOPE_CROSS_TRIPLE aarch64-linux-gnu)
set(BONDSCOPE_CROSS_PROCESSOR aarch64)
set(BONDSCOPE_DEBIAN_ARCH arm64)
set(BONDSCOPE_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
