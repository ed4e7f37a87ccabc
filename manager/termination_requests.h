#pragma once
// The system's requests that the manager end are taken as a close of its main
// window, so what a close does (stopping a running qdeflash) happens then too.

// Call once the main window is the application's top window.
void CloseOnTerminationRequests();
