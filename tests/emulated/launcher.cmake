# The end-to-end cases of a cross build (tests/cli) run the program through
# an emulator.  A case runs `bondscope ...` and expects argument 0 to reach
# the program exactly as written, which no wrapper script can do; so each
# emulated build has a small native launcher, built with the build
# machine's own C compiler, and a hooks file for tests/cli/run_case.sh.
#
#   bondscope_cli_launcher(NAME SOURCE CONFIG HOOKS_VARIABLE [DEPENDS ...])
#
# A macro, called from tests/emulated/<emulator>/CMakeLists.txt: it builds SOURCE
# (with CONFIG, C preprocessor lines, as launcher_config.h beside it) into
# the program NAME, sets HOOKS_VARIABLE to its path, configures
# cli_hooks.sh.in into cli_hooks.sh, and hands that to the parent folder as
# BONDSCOPE_CLI_HOOKS.  Without a C compiler for the build machine the
# cases are skipped, with that reason (BONDSCOPE_CLI_UNAVAILABLE).
macro(bondscope_cli_launcher name source config hooks_variable)
  find_program(BONDSCOPE_HOST_CC NAMES cc gcc clang)
  if(NOT BONDSCOPE_HOST_CC)
    set(BONDSCOPE_CLI_UNAVAILABLE "no C compiler for the build machine (cc)"
        PARENT_SCOPE)
    return()
  endif()
  set(bondscope_launcher ${CMAKE_CURRENT_BINARY_DIR}/${name})
  file(
    GENERATE
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/launcher_config.h
    CONTENT "${config}")
  add_custom_command(
    OUTPUT ${bondscope_launcher}
    COMMAND ${BONDSCOPE_HOST_CC} -O2 -Wall -Wextra -Wpedantic -std=c11 -D${BONDSCOPE_LARGE_FILES} -I
            ${CMAKE_CURRENT_BINARY_DIR} -o ${bondscope_launcher}
            ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    DEPENDS ${source} ${CMAKE_CURRENT_BINARY_DIR}/launcher_config.h
    COMMENT "Building ${name}, the native launcher for the end-to-end cases"
    VERBATIM)
  add_custom_target(${name}_launcher ALL DEPENDS ${bondscope_launcher}
                                                 ${ARGN})
  set(${hooks_variable} ${bondscope_launcher})
  configure_file(cli_hooks.sh.in cli_hooks.sh @ONLY)
  set(BONDSCOPE_CLI_HOOKS ${CMAKE_CURRENT_BINARY_DIR}/cli_hooks.sh
      PARENT_SCOPE)
endmacro()
