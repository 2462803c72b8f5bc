#include <cstdlib>

#include "app/run.h"

// exit() rather than a return: where the program may sleep while it waits
// for the page's decompression (the web build, with Asyncify), main()
// returns to the runtime's resumption, which would not pass the value on.
int main(int argc, char** argv) { std::exit(bondscope::run(argc, argv)); }
