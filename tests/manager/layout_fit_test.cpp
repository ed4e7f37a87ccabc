// The fixed pixel layout under GTK: every control gets at least the size GTK
// needs to draw it, lies inside its parent, and no two controls share pixels.
// These fail when the application style sheet or the fonts stop fitting the
// layout (buttons, entries and tabs clipped; labels running into fields).
#include "tests/gui_support/gui_harness.h"

#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/statbox.h>

#include <functional>

using qde::gui::ManagerDialogTest;

namespace {
// Every named control of the window, parents before children.
std::vector<wxWindow*> NamedControls(wxWindow* top)
{
    std::vector<wxWindow*> out;
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        for (wxWindow* child : w->GetChildren()) {
            if (child->GetName().StartsWith("ID_")) out.push_back(child);
            walk(child);
        }
    };
    walk(top);
    return out;
}
}  // namespace

TEST_F(ManagerDialogTest, EveryControlGetsTheSizeGtkNeedsToDrawIt)
{
    for (wxWindow* w : NamedControls(dialog)) {
        SCOPED_TRACE(w->GetName().ToStdString());
        auto* widget = static_cast<GtkWidget*>(w->GetHandle());
        int minWidth = 0, naturalWidth = 0, minHeight = 0, naturalHeight = 0;
        gtk_widget_get_preferred_width(widget, &minWidth, &naturalWidth);
        gtk_widget_get_preferred_height(widget, &minHeight, &naturalHeight);
        const wxSize size = w->GetSize();
        EXPECT_LE(minWidth, size.x);
        // A label's or check box's height includes the font's line gap; a
        // pixel or two less clips no ink. Buttons, fields, combo boxes and
        // tabs must get their whole minimum.
        const bool text = GTK_IS_LABEL(widget) || GTK_IS_CHECK_BUTTON(widget);
        EXPECT_LE(minHeight, size.y + (text ? 2 : 0));
    }
}

TEST_F(ManagerDialogTest, EveryControlLiesInsideItsParent)
{
    for (wxWindow* w : NamedControls(dialog)) {
        if (w->GetParent()->IsKindOf(wxCLASSINFO(wxNotebook))) continue;  // pages: placed by the notebook
        SCOPED_TRACE(w->GetName().ToStdString());
        const wxRect parent(wxPoint(0, 0), w->GetParent()->GetClientSize());
        EXPECT_TRUE(parent.Contains(w->GetRect())) << "at " << w->GetRect().x << "," << w->GetRect().y << " size "
                                                   << w->GetRect().width << "x" << w->GetRect().height
                                                   << " in a parent of " << parent.width << "x" << parent.height;
    }
}

TEST_F(ManagerDialogTest, NoTwoControlsShareTheirPlace)
{
    for (const char* parentName : {"wxID_ANY", "ID_PANEL4", "ID_PANEL2", "ID_PANEL3"}) {
        const wxWindowList& siblings = qde::gui::FindByName(dialog, parentName)->GetChildren();
        for (auto a = siblings.begin(); a != siblings.end(); ++a) {
            for (auto b = std::next(a); b != siblings.end(); ++b) {
                // Static boxes frame other controls by design.
                if ((*a)->IsKindOf(wxCLASSINFO(wxStaticBox)) || (*b)->IsKindOf(wxCLASSINFO(wxStaticBox))) continue;
                EXPECT_FALSE((*a)->GetRect().Intersects((*b)->GetRect()))
                    << (*a)->GetName() << " overlaps " << (*b)->GetName();
            }
        }
    }
}

TEST_F(ManagerDialogTest, EveryComboItemShowsWhole)
{
    Get<wxNotebook>("ID_NOTEBOOK1").SetSelection(1);
    for (const char* name : {"ID_COMBOBOX1", "ID_COMBOBOX2"}) {
        auto& combo = Get<wxComboBox>(name);
        for (unsigned i = 0; i < combo.GetCount(); ++i) {
            SCOPED_TRACE(combo.GetString(i).ToStdString());
            SelectComboItem(name, static_cast<int>(i));
            ASSERT_TRUE(qde::gui::Pump());
            GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo.GetHandle()));
            ASSERT_TRUE(GTK_IS_ENTRY(entry));
            int textWidth = 0, textHeight = 0;
            pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(entry)), &textWidth, &textHeight);
            GdkRectangle area;
            gtk_entry_get_text_area(GTK_ENTRY(entry), &area);
            EXPECT_LE(textWidth, area.width);
        }
    }
}
