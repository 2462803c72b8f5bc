# The documents installed beside the program, made in the build folder from
# LICENSE, man/ and packaging/:
#
#   elsewhere   share/man/man1/bondscope.1.gz    the manual page
#               share/doc/bondscope/copyright    the licence, in Debian's
#                                                machine-readable format
#               share/doc/bondscope/changelog.gz
#   Windows     README.txt, LICENSE.txt          for Windows users, CR LF
#   folder      README, LICENSE, bondscope.1     beside the program
#   layout                                       (BONDSCOPE_LAYOUT=folder)
#
# The version comes from the project, the release date from the newest entry
# of packaging/changelog, whose version must be the project's: a release
# adds its entry there.  Compressed files are made with `gzip -9n` (best
# compression, no name or time stamp inside), as Debian packages want.

set(BONDSCOPE_DOC_DIR ${PROJECT_BINARY_DIR}/doc)

# The newest changelog entry: "bondscope (VERSION) ..." on the first line,
# " -- NAME <ADDRESS>  DATE" closing it, with an RFC 5322 date.
set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${changelog} changelog_lines)
list(GET changelog_lines 0 changelog_first)
if(NOT changelog_first MATCHES "^bondscope \\(([^)]+)\\) ")
  message(FATAL_ERROR "${changelog}: the first line is no changelog entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(
    FATAL_ERROR
      "${changelog}: the newest entry is for ${CMAKE_MATCH_1}, the project "
      "is ${PROJECT_VERSION}; add an entry for the new version")
endif()
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .*>  ([A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ .*)$")
    set(BONDSCOPE_RELEASE_DATE_RFC "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
if(NOT BONDSCOPE_RELEASE_DATE_RFC MATCHES
   "^..., ([0-9]+) (...) ([0-9]+) [0-9:]+ [-+][0-9]+$")
  message(FATAL_ERROR "${changelog}: the newest entry has no date line")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
math(EXPR day "${CMAKE_MATCH_1}")
# ISO 8601, the manual page's date.
set(BONDSCOPE_RELEASE_DATE ${CMAKE_MATCH_3})
foreach(part IN ITEMS month day)
  if(${part} LESS 10)
    string(APPEND BONDSCOPE_RELEASE_DATE "-0${${part}}")
  else()
    string(APPEND BONDSCOPE_RELEASE_DATE "-${${part}}")
  endif()
endforeach()

# Configured on every platform, so that every test run lints it.
configure_file(${PROJECT_SOURCE_DIR}/man/bondscope.1.in
               ${BONDSCOPE_DOC_DIR}/bondscope.1 @ONLY)

if(WIN32)
  # Text for Windows users: CR LF, so that every editor shows the lines.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
                 ${BONDSCOPE_DOC_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${BONDSCOPE_DOC_DIR}/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${BONDSCOPE_DOC_DIR}/README.txt ${BONDSCOPE_DOC_DIR}/LICENSE.txt
          DESTINATION .)
  return()
endif()

if(BONDSCOPE_LAYOUT STREQUAL "folder")
  # One folder: the program, the manual page as it is (man ./bondscope.1),
  # the licence as it is, a README for this layout and, when it is shipped
  # (BONDSCOPE_SHIP_PAGE), the web page.
  set(BONDSCOPE_FOLDER_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
  if(BONDSCOPE_CROSS_PROCESSOR)
    set(BONDSCOPE_FOLDER_PROCESSOR ${BONDSCOPE_CROSS_PROCESSOR})
  endif()
  set(BONDSCOPE_FOLDER_PAGE_LINE "")
  if(BONDSCOPE_SHIP_PAGE)
    # The page itself is installed by cmake/page.cmake.
    string(
      CONCAT BONDSCOPE_FOLDER_PAGE_LINE
             "  bondscope.html  the same program as a web page: open it in a "
             "browser\n                  and pick a file; the file never "
             "leaves the computer\n")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/README.in
                 ${BONDSCOPE_DOC_DIR}/README @ONLY)
  install(FILES ${BONDSCOPE_DOC_DIR}/README ${BONDSCOPE_DOC_DIR}/bondscope.1
                ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  return()
endif()

# The copyright file: LICENSE's copyright line as the Copyright field, the
# permission notice below it as the licence text, each line indented by one
# blank and an empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the licence")
endif()
set(BONDSCOPE_COPYRIGHT "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" BONDSCOPE_LICENSE_TEXT "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " BONDSCOPE_LICENSE_TEXT " ${BONDSCOPE_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in
               ${BONDSCOPE_DOC_DIR}/copyright @ONLY)

find_program(BONDSCOPE_GZIP gzip REQUIRED)
set(gz ${BONDSCOPE_DOC_DIR}/gz)
add_custom_command(
  OUTPUT ${gz}/bondscope.1.gz ${gz}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${gz}
  COMMAND ${CMAKE_COMMAND} -E copy ${BONDSCOPE_DOC_DIR}/bondscope.1
          ${changelog} ${gz}
  COMMAND ${BONDSCOPE_GZIP} -9nf ${gz}/bondscope.1 ${gz}/changelog
  DEPENDS ${BONDSCOPE_DOC_DIR}/bondscope.1 ${changelog}
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(bondscope_documents ALL DEPENDS ${gz}/bondscope.1.gz
                                                  ${gz}/changelog.gz)

install(FILES ${gz}/bondscope.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${BONDSCOPE_DOC_DIR}/copyright ${gz}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
