// Windows takes the window icon from the program's own resources
// (qdemanager.rc), in every size the .ico holds; the toolkit reads no PNG there.
#include "manager/window_icon.h"

#include <windows.h>

wxIconBundle ManagerIcons()
{
    wxIconBundle icons;
    icons.AddIcon(wxS("qdemanager"), GetModuleHandle(nullptr));
    return icons;
}
