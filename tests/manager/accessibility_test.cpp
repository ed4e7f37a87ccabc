// The main window as assistive technology reads it: an AT-SPI client (the
// library screen readers use) lists every control with its accessible name
// and its label relations while the window runs.
#include <unistd.h>

#include <wx/notebook.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/gui_support/gui_harness.h"
#include "tests/support/child.h"

namespace {

using namespace std::chrono_literals;
using qde::gui::ManagerDialogTest;

struct Announced {
    std::string role, name;
    std::set<std::string> labelledBy, labelFor;
};

std::set<std::string> Ids(const std::string& joined)
{
    std::set<std::string> ids;
    std::istringstream in(joined);
    std::string id;
    while (std::getline(in, id, ','))
        if (!id.empty()) ids.insert(id);
    return ids;
}

class Accessibility : public ManagerDialogTest {
protected:
    // Runs the AT-SPI client against this process; the event loop keeps
    // running meanwhile, since it is what answers the client's questions.
    std::map<std::string, Announced> ReadOverAtSpi()
    {
        qde::testing::Child client({"/usr/bin/python3", ATSPI_NAMES_SCRIPT, std::to_string(getpid())});
        EXPECT_TRUE(qde::gui::PumpUntil([&] { return client.wait(0ms); }, 60s)) << "the AT-SPI client hangs";
        EXPECT_EQ(client.exit_code(), 0) << client.err();
        std::map<std::string, Announced> seen;
        std::istringstream lines(client.out());
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string id, own, role, name, labelledBy, labelFor;
            std::getline(fields, id, '\t');
            std::getline(fields, own, '\t');
            std::getline(fields, role, '\t');
            std::getline(fields, name, '\t');
            std::getline(fields, labelledBy, '\t');
            std::getline(fields, labelFor, '\t');
            // A control's parts (a frame's title) speak for the control.
            Announced& a = seen[id];
            if (own == "1") {
                a.role = role;
                a.name = name;
            }
            for (const std::string& l : Ids(labelledBy)) a.labelledBy.insert(l);
            for (const std::string& l : Ids(labelFor)) a.labelFor.insert(l);
        }
        return seen;
    }
};

TEST_F(Accessibility, EveryFieldIsAnnouncedUnderItsOwnLabel)
{
    struct Field {
        const char* control;
        const char* label;  // nullptr: no label, a name of its own
        const char* name;
    };
    const Field fields[] = {
        {"ID_TEXTCTRL3", "ID_STATICTEXT3", "IP:"},
        {"ID_TEXTCTRL2", "ID_STATICTEXT2", "MAC:"},
        {"ID_TEXTCTRL4", "ID_STATICTEXT4", "File:"},
        {"ID_GAUGE1", "ID_STATICTEXT1", "Progress"},
        {"ID_TEXTCTRL5", "ID_STATICTEXT5", "IP:"},
        {"ID_TEXTCTRL6", "ID_STATICTEXT6", "Port:"},
        {"ID_COMBOBOX1", "ID_STATICTEXT7", "Protocol:"},
        {"ID_TEXTCTRL8", "ID_STATICTEXT8", "Key:"},
        {"ID_TEXTCTRL7", "ID_STATICBOX2", "Transmit"},
        {"ID_GRID1", nullptr, "Devices"},
        {"ID_TEXTCTRL1", nullptr, "Log"},
    };
    // Both pages, as a user who switches between them meets them; the second
    // time after the Key field was enabled, upon which the toolkit ties its
    // labels to controls anew.
    for (int page : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "page " << page);
        Get<wxNotebook>("ID_NOTEBOOK1").SetSelection(page);
        if (page == 1) SelectComboItem("ID_COMBOBOX1", 3);
        ASSERT_TRUE(qde::gui::Pump());
        const std::map<std::string, Announced> seen = ReadOverAtSpi();
        std::set<std::string> labelled;
        for (const Field& f : fields) {
            SCOPED_TRACE(f.control);
            ASSERT_EQ(seen.count(f.control), 1u);
            const Announced& control = seen.at(f.control);
            EXPECT_EQ(control.name, f.name);
            if (!f.label) {
                EXPECT_TRUE(control.labelledBy.empty());
                continue;
            }
            labelled.insert(f.control);
            EXPECT_EQ(control.labelledBy, std::set<std::string>{f.label});
            ASSERT_EQ(seen.count(f.label), 1u);
            EXPECT_EQ(seen.at(f.label).labelFor, std::set<std::string>{f.control});
        }
        // No other control claims a label: a button announced as "IP:" would.
        for (const auto& [id, a] : seen) {
            if (labelled.count(id)) continue;
            EXPECT_TRUE(a.labelledBy.empty()) << id << " is labelled by " << *a.labelledBy.begin();
        }
        // The buttons and check boxes are announced by their own texts.
        EXPECT_EQ(seen.at("ID_BUTTON1").name, "Search");
        EXPECT_EQ(seen.at("ID_BUTTON6").name, "Send");
        EXPECT_EQ(seen.at("ID_CHECKBOX2").name, "+LF");
    }
}

}  // namespace
