// Reads against mapped views on Windows: scans FILE for the save signature
// with ReadFile into a 256 KiB buffer (MODE 0) or through 2 MiB views of a
// file mapping (MODE 1), and prints the count and the time.  It decides
// whether the Windows build should map its input (see bench/README.md):
//
//   x86_64-w64-mingw32-gcc -O2 -o build/win-map-probe.exe bench/win-map-probe.c
//   for i in 1 2 3 4 5 6 7; do for m in 0 1; do
//     wine build/win-map-probe.exe FILE $m; done; done
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static size_t count(const unsigned char* p, size_t n) {
  size_t c = 0;
  for (size_t i = 0; i + 10 <= n; i++)
    if (p[i] == 0x53 && p[i + 9] == 0x56 &&
        !memcmp(p + i, "\x53\x43\x11\x01\x82\x65\x82\x65\x82\x56", 10))
      c++;
  return c;
}
int main(int argc, char** argv) {
  HANDLE f = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, 0,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, 0);
  LARGE_INTEGER sz;
  GetFileSizeEx(f, &sz);
  int mode = atoi(argv[2]);
  size_t c = 0;
  LARGE_INTEGER t0, t1, fr;
  QueryPerformanceFrequency(&fr);
  QueryPerformanceCounter(&t0);
  if (mode == 0) {
    static unsigned char buf[262144];
    DWORD got;
    while (ReadFile(f, buf, sizeof buf, &got, 0) && got) c += count(buf, got);
  } else {
    HANDLE m = CreateFileMappingA(f, 0, PAGE_READONLY, 0, 0, 0);
    const long long W = 2 << 20;
    for (long long o = 0; o < sz.QuadPart; o += W) {
      SIZE_T n = (SIZE_T)(sz.QuadPart - o < W ? sz.QuadPart - o : W);
      const unsigned char* p =
          MapViewOfFile(m, FILE_MAP_READ, (DWORD)(o >> 32), (DWORD)o, n);
      if (!p) {
        printf("map failed\n");
        return 1;
      }
      c += count(p, n);
      UnmapViewOfFile(p);
    }
    CloseHandle(m);
  }
  QueryPerformanceCounter(&t1);
  printf("mode %d: %zu in %.3f s\n", mode, c,
         (double)(t1.QuadPart - t0.QuadPart) / fr.QuadPart);
  return 0;
}
