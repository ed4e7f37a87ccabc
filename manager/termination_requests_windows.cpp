#include "manager/termination_requests.h"

// Windows asks a GUI program to end through its windows (WM_CLOSE,
// WM_ENDSESSION), and the toolkit already turns those into a close.
void CloseOnTerminationRequests()
{
}
