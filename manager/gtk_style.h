#pragma once

// The main window has a fixed pixel layout made for the compact metrics of a
// desktop with small controls. GTK's default theme gives buttons, entries,
// combo boxes, notebook tabs and check boxes larger minimum sizes and
// paddings, which clip or overlap them at those positions. This installs an
// application-wide style sheet that brings them down to fit. Safe to call
// more than once; does nothing where GTK is not the toolkit.
void ApplyCompactControlStyle();
