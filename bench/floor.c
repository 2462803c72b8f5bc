/* The floor of a mapped scan: the least work any scan of a file in memory
 * can do.  It maps the file as the program's scan does, a window at a time,
 * each window unmapped before the next is mapped, and reads every byte
 * (a XOR of 64-bit words, printed so that the reading cannot be left out)
 * and nothing else: no search, no report.  What the program spends beyond
 * this is its own work; what this spends is the kernel's (mapping, faulting
 * pages in, tearing the mapping down) and the memory's.
 *
 *   cc -O3 -o floor bench/floor.c
 *   floor [-m none|populate|whole] [-w KiB] FILE
 *
 *   -m populate  each window marked MADV_SEQUENTIAL and faulted in with one
 *                MADV_POPULATE_READ, as the scan does (the default)
 *   -m none      no advice: the kernel faults pages in as they are touched,
 *                mapping the page cache's pages around each fault
 *   -m whole     one mapping of the whole file, no advice (as ripgrep maps)
 *   -w KiB       the window's size, 2048 (the scan's) unless given
 *
 * bench/bench.sh builds and runs it; bench/README.md gives its figures. */
#define _FILE_OFFSET_BITS 64
#include <fcntl.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

enum mode { populate, none, whole };

static uint64_t xor_bytes(const unsigned char* p, size_t n) {
  uint64_t x = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    x ^= w;
  }
  for (; i < n; ++i) x ^= p[i];
  return x;
}

static void usage(void) {
  fputs("usage: floor [-m none|populate|whole] [-w KiB] FILE\n", stderr);
  exit(2);
}

int main(int argc, char** argv) {
  enum mode mode = populate;
  uint64_t window = 2048 * 1024;
  int opt;
  while ((opt = getopt(argc, argv, "m:w:")) != -1) {
    if (opt == 'm' && strcmp(optarg, "populate") == 0) {
      mode = populate;
    } else if (opt == 'm' && strcmp(optarg, "none") == 0) {
      mode = none;
    } else if (opt == 'm' && strcmp(optarg, "whole") == 0) {
      mode = whole;
    } else if (opt == 'w' && atol(optarg) > 0) {
      window = (uint64_t)atol(optarg) * 1024;
    } else {
      usage();
    }
  }
  if (optind + 1 != argc) usage();
  const int fd = open(argv[optind], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    perror(argv[optind]);
    return 1;
  }
  const uint64_t size = (uint64_t)st.st_size;
  if (mode == whole && size > 0) window = size;
  const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
  window = (window + page - 1) / page * page;

  uint64_t x = 0;
  for (uint64_t offset = 0; offset < size; offset += window) {
    const size_t length =
        (size_t)(size - offset < window ? size - offset : window);
    unsigned char* map =
        mmap(NULL, length, PROT_READ, MAP_PRIVATE, fd, (off_t)offset);
    if (map == MAP_FAILED) {
      perror("mmap");
      return 1;
    }
    if (mode == populate) {
      madvise(map, length, MADV_SEQUENTIAL);
      madvise(map, length, MADV_POPULATE_READ);
    }
    x ^= xor_bytes(map, length);
    munmap(map, length);
  }
  printf("%016" PRIx64 "\n", x);
  return 0;
}
