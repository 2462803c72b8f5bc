#include "app/run.h"

int main(int argc, char** argv) { return bondscope::run(argc, argv); }
