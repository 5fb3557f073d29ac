// Compiles the header-only client once, on its own.
#include "udp_testing/udp_test_client.h"
