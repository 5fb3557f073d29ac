// Compiles the header-only fixture once, on its own, so that a missing
// include shows here rather than in whichever test happens to include it.
#include "storage_testing/storage_test_util.h"
