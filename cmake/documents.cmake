# The documents installed beside the program, made in the build folder from
# LICENSE, CHANGELOG.md, man/ and packaging/:
#
#   elsewhere   share/man/man1/bondscope.1.gz    the manual page
#               share/doc/bondscope/copyright    the licence, in Debian's
#                                                machine-readable format
#               share/doc/bondscope/changelog.gz
#   Windows     README.txt, README.ja.txt,       for Windows users, CR LF
#               LICENSE.txt                      (the Japanese one UTF-8
#                                                with a byte order mark)
#   folder      README, README.ja, LICENSE,      beside the program
#   layout      bondscope.1                      (BONDSCOPE_LAYOUT=folder)
#
# The version comes from the project, the release date from the version's
# section of CHANGELOG.md ("## VERSION (YYYY-MM-DD)"), the newest one, which
# must be the project's: a release adds its section there.  The Debian
# changelog is made from the same file (every released section, newest first;
# "Unreleased" is left out), so the two always tell the same story.
# Compressed files are made with `gzip -9n` (best compression, no name or
# time stamp inside), as Debian packages want.

set(BONDSCOPE_DOC_DIR ${PROJECT_BINARY_DIR}/doc)

set(changelog_md ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(
  DIRECTORY
  APPEND
  PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog_md})
file(READ ${changelog_md} text)
# Each section runs from its heading to the next one; the "## " appended
# closes the last.
string(PREPEND text "\n")
string(APPEND text "\n## ")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
# Sakamoto's day of the week: an offset per month, the years counted from
# March on.
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
set(debian_changelog "")
set(BONDSCOPE_RELEASE_DATE_RFC "")
set(BONDSCOPE_RELEASE_DATE "")
while(TRUE)
  string(FIND "${text}" "\n## " at)
  math(EXPR at "${at} + 4")
  string(SUBSTRING "${text}" ${at} -1 text)
  string(FIND "${text}" "\n## " next)
  if(next EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${text}" 0 ${next} section)
  string(SUBSTRING "${text}" ${next} -1 text)
  string(FIND "${section}" "\n" eol)
  string(SUBSTRING "${section}" 0 ${eol} heading)
  string(SUBSTRING "${section}" ${eol} -1 body)
  if(heading STREQUAL "Unreleased")
    continue()
  endif()
  if(NOT heading MATCHES
     "^([0-9]+\\.[0-9]+\\.[0-9]+[^ ]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    message(FATAL_ERROR "${changelog_md}: '## ${heading}' is neither "
                        "'## Unreleased' nor '## VERSION (YYYY-MM-DD)'")
  endif()
  set(version ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_2})
  math(EXPR month "${CMAKE_MATCH_3}")
  math(EXPR day "${CMAKE_MATCH_4}")
  if(NOT BONDSCOPE_RELEASE_DATE)
    if(NOT version STREQUAL PROJECT_VERSION)
      message(
        FATAL_ERROR
          "${changelog_md}: the newest section is for ${version}, the "
          "project is ${PROJECT_VERSION}; add a section for the new version")
    endif()
    # ISO 8601, the manual page's date.
    set(BONDSCOPE_RELEASE_DATE "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
  endif()
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  list(GET month_offsets ${month_index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  list(GET weekdays ${weekday} weekday_name)
  set(rfc_date "${weekday_name}, ${day} ${month_name} ${year} 12:00:00 +0000")
  if(NOT BONDSCOPE_RELEASE_DATE_RFC)
    set(BONDSCOPE_RELEASE_DATE_RFC "${rfc_date}")
  endif()
  # The items: "- " starts one, two blanks continue it; Debian writes
  # "  * " and four blanks.
  string(STRIP "${body}" body)
  string(REGEX REPLACE "\n\n+" "\n" body "${body}")
  string(REGEX MATCH "(^|\n)([^- ]|-[^ ]| [^ ])" stray "${body}")
  if(stray OR NOT body MATCHES "^- ")
    message(FATAL_ERROR "${changelog_md}: the section of ${version} holds a "
                        "line that is neither an item ('- ') nor its "
                        "continuation (two blanks)")
  endif()
  string(REPLACE "\n  " "\n    " body "${body}")
  string(REPLACE "\n- " "\n  * " body "${body}")
  string(REGEX REPLACE "^- " "  * " body "${body}")
  string(
    APPEND
    debian_changelog
    "bondscope (${version}) unstable; urgency=medium\n\n${body}\n\n"
    " -- ${BONDSCOPE_MAINTAINER}  ${rfc_date}\n\n")
endwhile()
if(NOT BONDSCOPE_RELEASE_DATE)
  message(FATAL_ERROR "${changelog_md}: no section for ${PROJECT_VERSION}")
endif()
string(REGEX REPLACE "\n\n$" "\n" debian_changelog "${debian_changelog}")
set(changelog ${BONDSCOPE_DOC_DIR}/changelog)
# Written only when it changes, so the compressed copy is made again only
# then.
file(WRITE ${changelog}.new "${debian_changelog}")
configure_file(${changelog}.new ${changelog} COPYONLY)

# Configured on every platform, so that every test run lints it.
configure_file(${PROJECT_SOURCE_DIR}/man/bondscope.1.in
               ${BONDSCOPE_DOC_DIR}/bondscope.1 @ONLY)

if(WIN32)
  # Text for Windows users: CR LF, so that every editor shows the lines.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
                 ${BONDSCOPE_DOC_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  # The same in Japanese, UTF-8: its template starts with a byte order
  # mark, which Notepad needs to tell UTF-8 from the system's code page.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.ja.txt.in
                 ${BONDSCOPE_DOC_DIR}/README.ja.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${BONDSCOPE_DOC_DIR}/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${BONDSCOPE_DOC_DIR}/README.txt ${BONDSCOPE_DOC_DIR}/README.ja.txt
                ${BONDSCOPE_DOC_DIR}/LICENSE.txt DESTINATION .)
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
  set(BONDSCOPE_FOLDER_PAGE_LINE_JA "")
  if(BONDSCOPE_SHIP_PAGE)
    # The page itself is installed by cmake/page.cmake.
    string(
      CONCAT BONDSCOPE_FOLDER_PAGE_LINE
             "  bondscope.html  the same program as a web page: open it in a "
             "browser\n                  and pick a file; the file never "
             "leaves the computer\n")
    string(
      CONCAT BONDSCOPE_FOLDER_PAGE_LINE_JA
             "  bondscope.html  同じプログラムの Web ページ版:ブラウザーで開いて\n"
             "                  ファイルを選ぶだけ。ファイルはパソコンの外に出ません\n")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/README.in
                 ${BONDSCOPE_DOC_DIR}/README @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/README.ja.in
                 ${BONDSCOPE_DOC_DIR}/README.ja @ONLY)
  install(FILES ${BONDSCOPE_DOC_DIR}/README ${BONDSCOPE_DOC_DIR}/README.ja
                ${BONDSCOPE_DOC_DIR}/bondscope.1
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
