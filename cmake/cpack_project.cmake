# Read by cpack before it builds each package (CPACK_PROJECT_CONFIG_FILE).
# The Debian generator stamps every file with SOURCE_DATE_EPOCH when it is
# set: the release's date unless the caller chose one.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_BONDSCOPE_RELEASE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_BONDSCOPE_RELEASE_EPOCH})
endif()

# A cross-built program's Debian dependencies (cmake/packaging.cmake): the
# libraries it names (NEEDED) must all be the C library's or zlib's; it
# needs the C library from the newest symbol version it refers to
# (GLIBC_2.x) on, the rule dpkg-shlibdeps follows with the C library's
# symbols file, and zlib as zlib1g's shlibs file says.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_BONDSCOPE_PROGRAM)
  if(NOT CPACK_BONDSCOPE_READELF)
    message(FATAL_ERROR "no readelf for the cross-built program (binutils)")
  endif()
  execute_process(
    COMMAND ${CPACK_BONDSCOPE_READELF} --dynamic --version-info
            ${CPACK_BONDSCOPE_PROGRAM}
    OUTPUT_VARIABLE elf
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf could not read ${CPACK_BONDSCOPE_PROGRAM}")
  endif()
  set(zlib_depends "")
  string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" needed "${elf}")
  foreach(entry IN LISTS needed)
    string(REGEX REPLACE ".*\\[(.+)\\]" "\\1" library "${entry}")
    if(library STREQUAL "libz.so.1")
      # zlib's shlibs entry: "libz 1 zlib1g (>= 1:1.1.4)".
      set(zlib_depends ", zlib1g (>= 1:1.1.4)")
    elseif(NOT library MATCHES "^(libc\\.so\\.6|libm\\.so\\.6|ld-linux[-a-z0-9_]*\\.so\\.[0-9]+)$")
      message(FATAL_ERROR "${CPACK_BONDSCOPE_PROGRAM} needs ${library}, "
                          "which is neither the C library (libc6) nor zlib")
    endif()
  endforeach()
  set(newest 0.0)
  string(REGEX MATCHALL "GLIBC_[0-9]+\\.[0-9]+(\\.[0-9]+)?" versions "${elf}")
  foreach(version IN LISTS versions)
    string(REPLACE "GLIBC_" "" version ${version})
    if(version VERSION_GREATER newest)
      set(newest ${version})
    endif()
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  if(needed)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})${zlib_depends}")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  endif()
endif()
