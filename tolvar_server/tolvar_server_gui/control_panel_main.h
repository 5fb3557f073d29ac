#pragma once

#include <functional>

// The control panel's start-up and event loop: what its main runs. The exit
// code of the loop; 0 when another control panel already runs; 1 when a
// thrown exception ended the loop. beforeEventLoop runs right before the
// loop starts (tests use it).
int runControlPanel(int argc, char **argv, const std::function<void()> &beforeEventLoop = {});
