// Interim: the failure path under the name the reshaped core gives it.
#include "../../../src/app/fatal.h"
