#pragma once
// What assistive technology (a screen reader, a test tool) is told about the
// main window's controls: each field is announced under the text of its label,
// label and field point at each other, and the few controls without a label
// get a name of their own.
#include <wx/string.h>

class wxWindow;

// Readies every control under top: its accessible id becomes its window name
// ("ID_TEXTCTRL2"), by which tools find it, and a label the toolkit tied to
// whatever control was created after it is freed for LabelControl.
void PrepareAccessibility(wxWindow& top);

// control is announced under label's text, and the two are related both
// ways (label-for, labelled-by). label is a static text or a static box.
void LabelControl(wxWindow& label, wxWindow& control);

// control, which has no label, is announced as name.
void NameControl(wxWindow& control, const wxString& name);
