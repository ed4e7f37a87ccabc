/*
 * Decodes each embedded PNG into an icon and gathers them in one bundle; an image that fails to
 * decode is left out.
 */
#include "manager/window_icon.h"

#include "window_icon_png.h"

#include <wx/bitmap.h>
#include <wx/icon.h>

wxIconBundle ManagerIcons()
{
    wxIconBundle icons;
    for (const EmbeddedFile& png : kWindowIconPng) {
        const wxBitmap bitmap = wxBitmap::NewFromPNGData(png.data, png.size);
        if (!bitmap.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        icons.AddIcon(icon);
    }
    return icons;
}
