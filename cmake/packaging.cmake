# Packages of what `cmake --install` installs:
#
#   cmake --workflow --preset package-deb       Debian package (Linux)
#   cmake --workflow --preset package-windows   zip of bondscope.exe (Windows)
#
# Both carry the web page (BONDSCOPE_SHIP_PAGE, set by their presets), which
# cmake/page.cmake builds with emscripten.
#
# The packages' names carry the project's version.  The .deb is reproducible:
# its files, their order and their time stamps depend only on the sources,
# the time stamps being the newest changelog entry's date (SOURCE_DATE_EPOCH
# from the environment, when set, wins).
option(BONDSCOPE_SHIP_PAGE "Build the web page (emscripten) and install it"
       OFF)
if(BONDSCOPE_SHIP_PAGE)
  include(${CMAKE_CURRENT_LIST_DIR}/page.cmake)
endif()

set(CPACK_PACKAGE_NAME bondscope)
set(CPACK_PACKAGE_VENDOR "The bondscope developers")
set(CPACK_PACKAGE_CONTACT ${BONDSCOPE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "report the affection, titles and party figures in save blocks")
set(CPACK_PACKAGE_DESCRIPTION
    "bondscope reads any file that holds a role-playing game's memory-card save
blocks (a card image, a card inside a container, a whole disk dump), finds
every save by its signature and prints, for each, the affection counters of
four party characters and, on request, the save's title and the status of
the nine party characters, as Shift-JIS text.")
set(CPACK_STRIP_FILES ON)
# Written into CPack's configuration as CMake code: no backslash escapes.
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/build/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
elseif(BONDSCOPE_LAYOUT STREQUAL "folder")
  # The folder as a tarball, named for the processor:
  # bondscope-VERSION-linux-x86_64.tar.gz, ...-aarch64, ...-armhf.
  set(CPACK_GENERATOR TGZ)
  set(processor ${CMAKE_SYSTEM_PROCESSOR})
  if(BONDSCOPE_CROSS_PROCESSOR)
    set(processor ${BONDSCOPE_CROSS_PROCESSOR})
  endif()
  set(CPACK_PACKAGE_FILE_NAME
      ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${processor})
else()
  set(CPACK_GENERATOR DEB)
endif()
# A cross build names the processor it was built for as Debian does
# (cmake/toolchains/linux-cross.cmake); otherwise CPack asks dpkg.
if(BONDSCOPE_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BONDSCOPE_DEBIAN_ARCH})
endif()

# The release's time as seconds since 1970, from the changelog's date line
# (cmake/documents.cmake), for cpack to stamp the files with.
execute_process(
  COMMAND date -u -d "${BONDSCOPE_RELEASE_DATE_RFC}" +%s
  OUTPUT_VARIABLE CPACK_BONDSCOPE_RELEASE_EPOCH
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE date_failed
  ERROR_QUIET)
if(date_failed)
  message(STATUS "No GNU date: the packages' time stamps are the build's")
  set(CPACK_BONDSCOPE_RELEASE_EPOCH "")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)

# Debian: dependencies from dpkg-shlibdeps (Debian: dpkg-dev, which CPack
# runs on what the file utility says is a program) when both are there,
# otherwise the C and C++ runtimes the program links against.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BONDSCOPE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(BONDSCOPE_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(BONDSCOPE_FILE file)
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  # dpkg-shlibdeps knows only the libraries installed as packages of the
  # build machine's own processor, not a cross compiler's: for a cross build
  # the dependencies come from the program's dynamic section instead, when
  # cpack runs (cpack_project.cmake).
  set(CPACK_BONDSCOPE_PROGRAM ${PROJECT_BINARY_DIR}/bondscope)
  set(CPACK_BONDSCOPE_READELF ${CMAKE_READELF})
elseif(BONDSCOPE_DPKG_SHLIBDEPS AND BONDSCOPE_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

include(CPack)
