/*
 * Passes the process arguments to runControlPanel and returns its exit code.
 */
#include "tolvar_server_gui/control_panel_main.h"

int main(int argc, char **argv)
{
    return runControlPanel(argc, argv);
}
