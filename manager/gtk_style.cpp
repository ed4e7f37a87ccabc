#include "manager/gtk_style.h"

#include <gtk/gtk.h>

namespace {
// Minimum heights of zero and paddings of a pixel or two let each control fit
// the box the layout gives it; the check indicator shrinks to 12 px so a
// 13-px-high check box draws whole.
const char kCompactCss[] =
    "button { min-height: 0; min-width: 0; padding: 1px 4px; }\n"
    "entry { min-height: 0; padding: 0 3px; }\n"
    "combobox button, combobox entry { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
    // The arrow button's and the text's side paddings would take the room of
    // the last letter of "QD-VMPC-KSA3".
    "combobox button { padding-left: 1px; padding-right: 1px; }\n"
    "combobox entry { padding-right: 1px; }\n"
    "notebook > header > tabs > tab { min-height: 0; padding: 2px 8px; }\n"
    "checkbutton { min-height: 0; padding: 0; }\n"
    "checkbutton check { min-width: 12px; min-height: 12px; margin: 0 4px 0 0; }\n"
    // The theme draws a progress bar as a thin line centred in its box; the
    // layout's gauge is meant to fill its 24-px height.
    "progressbar trough, progressbar progress { min-height: 20px; }\n";
}  // namespace

void ApplyCompactControlStyle()
{
    static bool applied = false;
    GdkScreen* screen = gdk_screen_get_default();
    if (applied || !screen) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kCompactCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    applied = true;
}
