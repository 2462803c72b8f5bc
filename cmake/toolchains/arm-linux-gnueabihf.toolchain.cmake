# Cross compiling for Linux on 32-bit ARM with hardware floating point
# (armhf: ARMv7, Thumb-2, VFPv3-D16) with Debian's cross compiler
# (g++-arm-linux-gnueabihf); programs built here run under qemu-arm.  See
# linux-cross.cmake.
set(BONDSCOPE_CROSS_TRIPLE arm-linux-gnueabihf)
set(BONDSCOPE_CROSS_PROCESSOR armhf)
set(BONDSCOPE_DEBIAN_ARCH armhf)
set(BONDSCOPE_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
