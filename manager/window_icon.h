#pragma once

#include <wx/iconbndl.h>

// The manager's icon in every size it ships with (those of its desktop
// entry), built into the program so that title bars and task switchers show
// it wherever the program runs from. Needs the PNG image handler.
wxIconBundle ManagerIcons();
