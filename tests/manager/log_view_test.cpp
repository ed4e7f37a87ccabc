// The log: where AppendLog puts its line breaks, which text carries a colour,
// and Clear Log.
#include "tests/gui_support/gui_harness.h"

#include <wx/textctrl.h>

using qde::gui::ManagerDialogTest;

namespace {
void Plain(QD_ETH_ManagerDialog* dialog, const wxString& text)
{
    qde::gui::Get<LogControl>(dialog, "ID_TEXTCTRL1").AppendText(text);
}
}  // namespace

TEST_F(ManagerDialogTest, AppendLogStartsEachMessageOnANewLine)
{
    EXPECT_EQ(LogText(), "");
    dialog->AppendLog("first");
    EXPECT_EQ(LogText(), "\nfirst");  // an empty first line, never a trailing break
    dialog->AppendLog("second");
    EXPECT_EQ(LogText(), "\nfirst\nsecond");
    dialog->AppendLog("");
    EXPECT_EQ(LogText(), "\nfirst\nsecond\n");
}

TEST_F(ManagerDialogTest, PlainAppendsContinueTheCurrentLine)
{
    Plain(dialog, "\nTrying to connect (timeout = 10 sec) ... ");
    Plain(dialog, " succeeded");
    dialog->AppendLog("Update firmware: failed", wxColour("RED"));
    Plain(dialog, " (plain tail)");
    EXPECT_EQ(LogText(), "\nTrying to connect (timeout = 10 sec) ...  succeeded\nUpdate firmware: failed (plain tail)");
}

TEST_F(ManagerDialogTest, OnlyTheMessageCarriesItsColour)
{
    const wxColour red("RED");
    Plain(dialog, "\nplain before");
    dialog->AppendLog("in red", red);
    Plain(dialog, " plain after");
    dialog->AppendLog("default colour");

    const wxString text = LogText();
    const wxColour normal = LogColourAt(text.find("plain before"));
    EXPECT_NE(normal, red);
    EXPECT_EQ(LogColourAt(text.find("in red")), red);
    EXPECT_EQ(LogColourAt(text.find("in red") + 5), red);  // the last character of the message
    EXPECT_EQ(LogColourAt(text.find("plain after") + 1), normal);
    EXPECT_EQ(LogColourAt(text.find("default colour")), normal);
}

TEST_F(ManagerDialogTest, ClearLogEmptiesTheLogAndTheNextMessageStartsAfresh)
{
    Click("ID_BUTTON9");  // on an empty log: nothing happens
    EXPECT_EQ(LogText(), "");

    dialog->AppendLog("old", wxColour("RED"));
    Plain(dialog, "\nmore");
    Click("ID_BUTTON9");
    EXPECT_EQ(LogText(), "");

    dialog->AppendLog("new");
    EXPECT_EQ(LogText(), "\nnew");
    EXPECT_NE(LogColourAt(1), wxColour("RED"));
}

TEST_F(ManagerDialogTest, LogCannotBeTypedInto)
{
    auto& log = Get<LogControl>("ID_TEXTCTRL1");
    EXPECT_FALSE(log.IsEditable());
    EXPECT_TRUE(log.IsMultiLine());
}
