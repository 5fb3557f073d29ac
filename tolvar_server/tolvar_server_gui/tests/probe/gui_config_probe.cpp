// Asks for the control panel's store before any application object exists.
#include "tolvar_server_gui/config.h"

#include <cstdio>

int main()
{
    std::printf("%s\n", Config::global() == nullptr ? "null" : "object");
    return 0;
}
