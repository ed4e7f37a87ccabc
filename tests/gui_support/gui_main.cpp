// main of every GUI test: starts wxWidgets, then runs the GoogleTest cases.
#include <gtest/gtest.h>

namespace qde::gui {
int RunAllTestsUnderToolkit(int argc, char** argv);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return qde::gui::RunAllTestsUnderToolkit(argc, argv);
}
