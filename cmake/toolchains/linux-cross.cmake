# Shared by the toolchain files for Linux on other processors
# (aarch64-linux-gnu.toolchain.cmake and its siblings), which set
#
#   BONDSCOPE_CROSS_TRIPLE     the GNU triple, the compilers' prefix
#   BONDSCOPE_CROSS_PROCESSOR  the processor as the packages' names give it
#                              (bondscope-VERSION-linux-PROCESSOR.tar.gz)
#   BONDSCOPE_DEBIAN_ARCH      the processor as Debian names it (arm64, ...)
#   BONDSCOPE_QEMU_NAME        the qemu-user program that runs its programs
#
# and then include this file.
#
# The compilers are Debian's cross compilers (g++-<triple>), found by name on
# PATH; their C library and C++ runtime live in /usr/<triple>.  Everything
# built here that runs during the build or the tests (the unit tests, the
# fixture tool, the program under test) runs on the build machine under
# qemu-user (Debian: qemu-user, or qemu-user-static), the emulator CMake is
# given.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${BONDSCOPE_CROSS_PROCESSOR})

find_program(CMAKE_C_COMPILER NAMES ${BONDSCOPE_CROSS_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${BONDSCOPE_CROSS_TRIPLE}-g++ REQUIRED)

# The target's own libraries and headers only; programs (gzip, readelf, the
# emulator) are the build machine's.
set(BONDSCOPE_CROSS_SYSROOT /usr/${BONDSCOPE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${BONDSCOPE_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib for the target: Debian has no cross package of it, so
# scripts/install-deps.sh unpacks the target's zlib1g-dev and zlib1g under
# /opt/bondscope-cross/<triple> (BONDSCOPE_CROSS_ZLIB_ROOT overrides where):
# one more root to look for libraries in, laid out as Debian's multiarch
# folders.  A fully static program takes its static library (see
# CMakeLists.txt), the .debs its shared one.
set(BONDSCOPE_CROSS_ZLIB_ROOT
    /opt/bondscope-cross/${BONDSCOPE_CROSS_TRIPLE}
    CACHE PATH "Where the target's zlib packages are unpacked")
list(APPEND CMAKE_FIND_ROOT_PATH ${BONDSCOPE_CROSS_ZLIB_ROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${BONDSCOPE_CROSS_TRIPLE})

# Run what is built here under qemu-user, with the cross C library as the
# root in which a dynamically linked program finds its loader and libraries
# (-L); a static program needs none.  A caller may set its own emulator
# instead, or none.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(BONDSCOPE_QEMU NAMES ${BONDSCOPE_QEMU_NAME}
                                    ${BONDSCOPE_QEMU_NAME}-static)
  if(BONDSCOPE_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BONDSCOPE_QEMU} -L
                                      ${BONDSCOPE_CROSS_SYSROOT})
  endif()
endif()
