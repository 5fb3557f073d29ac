// Compiles the header-only pictures once, on their own.
#include "engine_testing/test_pictures.h"
