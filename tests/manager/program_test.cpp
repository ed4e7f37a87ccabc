// qdemanager as a program: its window carries the program's icon for task
// switchers, it ends with success when its window is closed, and it says
// what is missing when there is no display.
#include "tests/support/child.h"
#include "tests/support/require.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <utility>

using namespace std::chrono_literals;
using qde::testing::Child;

namespace {

// The first window below root whose WM_NAME is title, or 0.
Window FindWindow(Display* x, Window under, const char* title)
{
    char* name = nullptr;
    if (XFetchName(x, under, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match) return under;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(x, children[i], title);
    if (children) XFree(children);
    return found;
}

// What a window manager sends when the user presses the close box.
void SendCloseRequest(Display* x, Window w)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, w, False, NoEventMask, &event);
    XFlush(x);
}

// The sizes of the icons in a window's _NET_WM_ICON, where task switchers and
// window lists read them: width, height and that many pixels, one after another.
std::set<std::pair<long, long>> IconSizes(Display* x, Window w)
{
    std::set<std::pair<long, long>> sizes;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success || !data)
        return sizes;
    const long* values = reinterpret_cast<const long*>(data);  // format 32 comes as longs
    for (unsigned long i = 0; i + 2 <= count;) {
        const long width = values[i], height = values[i + 1];
        if (width <= 0 || height <= 0) break;
        sizes.emplace(width, height);
        i += 2 + static_cast<unsigned long>(width * height);
    }
    XFree(data);
    return sizes;
}

}  // namespace

TEST(ManagerProgram, ShowsItsIconAndEndsWithSuccessWhenItsWindowIsClosed)
{
    QDE_REQUIRE_DISPLAY();
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Child manager({QDEMANAGER_PATH});
    ASSERT_TRUE(manager.started());

    Window window = 0;
    for (auto end = std::chrono::steady_clock::now() + 20s; !window && std::chrono::steady_clock::now() < end;) {
        window = FindWindow(x, DefaultRootWindow(x), "QD-ETH Manager v 1.2.1");
        if (!window) std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(window, 0u) << "the main window did not appear; stderr: " << manager.err();

    const std::set<std::pair<long, long>> shipped{{48, 48}, {128, 128}, {256, 256}};
    std::set<std::pair<long, long>> icons;
    for (auto end = std::chrono::steady_clock::now() + 5s; icons != shipped && std::chrono::steady_clock::now() < end;) {
        icons = IconSizes(x, window);
        if (icons != shipped) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(icons, shipped) << "the window's icons, as task switchers see them";

    SendCloseRequest(x, window);
    ASSERT_TRUE(manager.wait(20s)) << "still running after its window was closed";
    EXPECT_TRUE(manager.exited());
    EXPECT_EQ(manager.exit_code(), 0) << manager.err();
    XCloseDisplay(x);
}

TEST(ManagerProgram, WithoutADisplayItSaysSoAndFails)
{
    const auto run = qde::testing::run_to_end({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", QDEMANAGER_PATH}, 20s);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("DISPLAY"), std::string::npos) << run.err;
}
