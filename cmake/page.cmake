# The web page, bondscope.html, shipped with the program: built here by
# emscripten, from this same source tree, as a separate build in page-web/
# (only the page: no checks, no native program), and installed
#
#   elsewhere   share/bondscope/bondscope.html (and lintian's override for it)
#   Windows     bondscope.html, at the top of the folder, beside README.txt
#   folder      bondscope.html beside the program (BONDSCOPE_LAYOUT=folder,
#   layout      the tarballs)
#
# The page is one file that opens from disk in any browser, so the package
# needs nothing else for it.  Building it needs emscripten (Debian:
# emscripten), found as the web preset finds it
# (cmake/toolchains/emscripten.toolchain.cmake), and node (Debian: nodejs).
find_program(BONDSCOPE_PAGE_NODE NAMES node nodejs REQUIRED
             NO_CMAKE_FIND_ROOT_PATH)

include(ExternalProject)
set(BONDSCOPE_PAGE_BUILD ${PROJECT_BINARY_DIR}/page-web)
set(BONDSCOPE_SHIPPED_PAGE ${BONDSCOPE_PAGE_BUILD}/bondscope.html)
ExternalProject_Add(
  bondscope_shipped_page
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${BONDSCOPE_PAGE_BUILD}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/emscripten.toolchain.cmake
    -DCMAKE_BUILD_TYPE=Release -DBONDSCOPE_BUILD_TESTS=OFF
    -DBONDSCOPE_WEB_CHECKS=OFF -DBONDSCOPE_NODE=${BONDSCOPE_PAGE_NODE}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target bondscope_page
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${BONDSCOPE_SHIPPED_PAGE}
  INSTALL_COMMAND "")

if(WIN32 OR BONDSCOPE_LAYOUT STREQUAL "folder")
  install(FILES ${BONDSCOPE_SHIPPED_PAGE} DESTINATION .)
else()
  install(FILES ${BONDSCOPE_SHIPPED_PAGE}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bondscope)
  # lintian takes an HTML file outside /usr/share/doc for documentation;
  # this one is the program, and the override says so.
  install(
    FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME bondscope)
endif()
