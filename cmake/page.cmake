# The web page, bondscope.html, shipped with the program: built here by
# emscripten, from this same source tree, as a separate build in page-web/
# (only the page: no checks, no native program), and installed
#
#   elsewhere   share/bondscope/bondscope.html
#   Windows     bondscope.html, at the top of the folder, beside README.txt
#
# The page is one file that opens from disk in any browser, so the package
# needs nothing else for it.  Building it needs emscripten (Debian:
# emscripten) and node (Debian: nodejs).
find_program(BONDSCOPE_EMCMAKE emcmake REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(BONDSCOPE_PAGE_NODE NAMES node nodejs REQUIRED
             NO_CMAKE_FIND_ROOT_PATH)
# Emscripten's optimiser runs under node and needs acorn, which Debian keeps
# among its packaged node modules (Debian: node-acorn, with emscripten).
find_path(
  BONDSCOPE_NODE_MODULES acorn/package.json
  HINTS ENV NODE_PATH
  PATHS /usr/share/nodejs /usr/lib/nodejs
  DOC "Folder of node modules that holds acorn, for emscripten"
  # A host tool's: never looked for in a cross build's target root.
  NO_CMAKE_FIND_ROOT_PATH)
if(NOT BONDSCOPE_NODE_MODULES)
  message(FATAL_ERROR "acorn, which emscripten needs, was not found: set "
                      "BONDSCOPE_NODE_MODULES or NODE_PATH to its folder")
endif()

include(ExternalProject)
set(BONDSCOPE_PAGE_BUILD ${PROJECT_BINARY_DIR}/page-web)
set(BONDSCOPE_SHIPPED_PAGE ${BONDSCOPE_PAGE_BUILD}/bondscope.html)
ExternalProject_Add(
  bondscope_shipped_page
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${BONDSCOPE_PAGE_BUILD}
  CONFIGURE_COMMAND
    ${CMAKE_COMMAND} -E env NODE_PATH=${BONDSCOPE_NODE_MODULES}
    ${BONDSCOPE_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
    -DCMAKE_BUILD_TYPE=Release -DBONDSCOPE_BUILD_TESTS=OFF
    -DBONDSCOPE_WEB_CHECKS=OFF -DBONDSCOPE_NODE=${BONDSCOPE_PAGE_NODE}
  BUILD_COMMAND
    ${CMAKE_COMMAND} -E env NODE_PATH=${BONDSCOPE_NODE_MODULES}
    ${CMAKE_COMMAND} --build <BINARY_DIR> --target bondscope_page
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${BONDSCOPE_SHIPPED_PAGE}
  INSTALL_COMMAND "")

if(WIN32)
  install(FILES ${BONDSCOPE_SHIPPED_PAGE} DESTINATION .)
else()
  install(FILES ${BONDSCOPE_SHIPPED_PAGE}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bondscope)
endif()
