#pragma once
#include <wx/app.h>

// The application: shows the main window modally and ends when it closes.
class QD_ETH_ManagerApp : public wxApp {
public:
    bool OnInit() override;

    // True once the main window has been shown and closed. OnInit returns
    // false either way, which the toolkit reports as a failure; main uses this
    // to tell a normal end from a toolkit that could not start.
    static bool MainWindowRan();
};

wxDECLARE_APP(QD_ETH_ManagerApp);
