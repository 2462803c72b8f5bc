/* A program built for another processor, run under qemu-user as a native
 * command.
 *
 * The end-to-end cases run `bondscope ...` through PATH, also with an
 * argument 0 of their choosing (`exec -a NAME bondscope`).  A script cannot
 * stand in for the program there, since the kernel replaces a script's
 * argument 0 with its path; this small native program can.  It replaces
 * itself with
 *
 *   QEMU -L ROOT -0 ARGV0 PROGRAM ARGUMENT...
 *
 * (paths compiled in from launcher_config.h), so the emulated program sees
 * argument 0 and every argument exactly as given here, and its standard
 * streams, exit status and signals are the launcher's own.
 *
 * Built with the build machine's C compiler; POSIX only. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "launcher_config.h"

int main(int argc, char** argv) {
  const char* argument0 = argc > 0 && argv[0] != NULL ? argv[0] : "";
  const int extra = argc > 1 ? argc - 1 : 0;
  char** args = calloc((size_t)extra + 7, sizeof *args);
  if (args == NULL) return 125;
  args[0] = (char*)BONDSCOPE_QEMU;
  args[1] = (char*)"-L";
  args[2] = (char*)BONDSCOPE_QEMU_ROOT;
  args[3] = (char*)"-0";
  args[4] = (char*)argument0;
  args[5] = (char*)BONDSCOPE_TARGET;
  for (int i = 0; i < extra; ++i) args[6 + i] = argv[1 + i];
  execv(args[0], args);
  perror("bondscope launcher: " BONDSCOPE_QEMU);
  return 127;
}
