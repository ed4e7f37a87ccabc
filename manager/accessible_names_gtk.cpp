// GTK's accessibility layer (ATK) reads names and relations from the widgets.
// wxGTK ties each label to the next focusable control on the same parent,
// again whenever a control there is enabled; in this window's creation order
// that is often the wrong one (the MAC field came out as "IP:", the file
// field as "Progress"). So each label holds on to the control it was given,
// or to none, whatever the toolkit sets later.
#include "manager/accessible_names.h"

#include <gtk/gtk.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/window.h>

namespace {

const char kHeldKey[] = "qde-labelled-control";

GtkWidget* Widget(wxWindow& window)
{
    return static_cast<GtkWidget*>(window.GetHandle());
}

AtkObject* Accessible(wxWindow& window)
{
    return gtk_widget_get_accessible(Widget(window));
}

// The GtkLabel that shows a static text's text or a static box's title.
GtkLabel* LabelWidget(wxWindow& label)
{
    GtkWidget* widget = Widget(label);
    if (widget && GTK_IS_FRAME(widget)) widget = gtk_frame_get_label_widget(GTK_FRAME(widget));
    return widget && GTK_IS_LABEL(widget) ? GTK_LABEL(widget) : nullptr;
}

// The control a label stands for, weakly held: it may go first when the
// window is torn down.
struct Held {
    GWeakRef control;
};

void FreeHeld(gpointer data)
{
    auto* held = static_cast<Held*>(data);
    g_weak_ref_clear(&held->control);
    delete held;
}

void PutBackHeldControl(GObject* object, GParamSpec*, gpointer)
{
    auto* held = static_cast<Held*>(g_object_get_data(object, kHeldKey));
    GtkLabel* label = GTK_LABEL(object);
    GtkWidget* now = gtk_label_get_mnemonic_widget(label);
    if (!held || !now) return;  // nothing to hold, or the control is gone
    auto* wanted = static_cast<GtkWidget*>(g_weak_ref_get(&held->control));
    if (now != wanted) gtk_label_set_mnemonic_widget(label, wanted);
    if (wanted) g_object_unref(wanted);
}

void Hold(GtkLabel* label, GtkWidget* control)
{
    auto* held = static_cast<Held*>(g_object_get_data(G_OBJECT(label), kHeldKey));
    if (!held) {
        held = new Held;
        g_weak_ref_init(&held->control, nullptr);
        g_object_set_data_full(G_OBJECT(label), kHeldKey, held, FreeHeld);
        g_signal_connect(label, "notify::mnemonic-widget", G_CALLBACK(PutBackHeldControl), nullptr);
    }
    g_weak_ref_set(&held->control, control);
    gtk_label_set_mnemonic_widget(label, control);
}

}  // namespace

void PrepareAccessibility(wxWindow& top)
{
    for (wxWindow* child : top.GetChildren()) {
        if (child->GetName().StartsWith("ID_"))
            atk_object_set_accessible_id(Accessible(*child), child->GetName().utf8_str());
        if (child->IsKindOf(wxCLASSINFO(wxStaticText)) || child->IsKindOf(wxCLASSINFO(wxStaticBox))) {
            if (GtkLabel* label = LabelWidget(*child)) Hold(label, nullptr);
        }
        PrepareAccessibility(*child);
    }
}

void LabelControl(wxWindow& label, wxWindow& control)
{
    if (GtkLabel* widget = LabelWidget(label)) Hold(widget, Widget(control));
    NameControl(control, label.GetLabel());
}

void NameControl(wxWindow& control, const wxString& name)
{
    atk_object_set_name(Accessible(control), name.utf8_str());
}
