// Brings libVexa's singletons up and down inside a test process (see test_frame.cpp).
#pragma once

namespace vexatest {

// Binds Vexa.ini and opens the log in the current directory, runs the board manager's start-up
// and empties the registry. False when the log cannot be opened.
bool OpenFrame();
// Destroys open units, unloads board libraries and closes the log.
void CloseFrame();

}  // namespace vexatest
