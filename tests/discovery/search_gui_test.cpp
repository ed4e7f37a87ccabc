// The Search button on the real main window, against simulated devices in
// network namespaces: the test's GUI thread enters the host namespace, so the
// search's sockets live there and nothing leaves on the machine's interfaces.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/discovery/enter_netns.h"
#include "tests/gui_support/gui_harness.h"
#include "tests/support/child.h"
#include "tests/support/netns.h"
#include "tests/support/require.h"
#include "tests/support/without_capability.h"

namespace {

using namespace std::chrono_literals;
using qde::gui::ManagerDialogTest;
using qde::testing::Child;
using qde::testing::EnterNetns;
using qde::testing::NetNs;

const wxString kStart = "\nStart search devices. Please wait...";

using Clock = std::chrono::steady_clock;

// A hostile SSDP peer in a device namespace: it waits for the M-SEARCH and
// answers with a flood of about 200 datagrams a second for up to 15 s. From
// 10.9.0.2, one device's response again and again, mixed with empty
// datagrams and garbage; once, 5 s after the M-SEARCH, a second device's
// response from 10.9.0.3, which the namespace must carry.
class SsdpFlood {
public:
    explicit SsdpFlood(const std::string& netns) : thread_([this, netns] { Run(netns); }) {}
    ~SsdpFlood()
    {
        stop_ = true;
        thread_.join();
    }

    bool SearchSeen() const { return searchSeen_; }
    Clock::time_point SearchTime() const { return searchTime_; }
    bool Running() const { return searchSeen_ && !finished_; }

    static constexpr int kRate = 200;  // datagrams per second
    static constexpr int kMaxDatagrams = 15 * kRate;

private:
    static std::string Response(const std::string& ip, const std::string& usn)
    {
        return "HTTP/1.1 200 OK\r\nLOCATION: http://" + ip + ":80/description.xml\r\nSERVER: QD-ETH ver. 1.02\r\n"
               "ST: upnp:rootdevice\r\nUSN: uuid:upnp_QD-ETH-" + usn + "::upnp:rootdevice\r\n\r\n";
    }

    static int BoundSocket(const char* ip, uint16_t port)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        inet_pton(AF_INET, ip, &local.sin_addr);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) return fd;
        if (fd >= 0) close(fd);
        return -1;
    }

    void Run(const std::string& netns)
    {
        EnterNetns in(netns);
        const int listener = in.ok() ? BoundSocket("0.0.0.0", 1900) : -1;
        const int a = BoundSocket("10.9.0.2", 0), b = BoundSocket("10.9.0.3", 0);
        ip_mreqn join{};
        inet_pton(AF_INET, "239.255.255.250", &join.imr_multiaddr);
        if (listener >= 0 && a >= 0 && b >= 0 &&
            setsockopt(listener, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) == 0) {
            sockaddr_in asker{};
            socklen_t size = sizeof asker;
            char buf[512];
            pollfd p{listener, POLLIN, 0};
            const auto giveUp = Clock::now() + 30s;
            while (!stop_ && !searchSeen_ && Clock::now() < giveUp) {
                if (poll(&p, 1, 100) == 1 &&
                    recvfrom(listener, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&asker), &size) > 0 &&
                    std::string(buf, 9) == "M-SEARCH ") {
                    searchTime_ = Clock::now();
                    searchSeen_ = true;
                }
            }
            const std::string first = Response("10.9.0.2", "020000000002");
            const std::string second = Response("10.9.0.3", "020000000003");
            const auto send = [&](int fd, const std::string& text) {
                sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&asker), sizeof asker);
            };
            bool secondSent = false;
            for (int n = 0; searchSeen_ && !stop_ && n < kMaxDatagrams; ++n) {
                if (!secondSent && Clock::now() - searchTime_ > 5s) {
                    send(b, second);
                    secondSent = true;
                } else if (n % 10 == 1) {
                    send(a, "");
                } else if (n % 10 == 2) {
                    send(a, "HTTP/1.1 200 OK\r\n\r\n");
                } else {
                    send(a, first);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(1000000 / kRate));
            }
        }
        finished_ = true;
        for (int fd : {listener, a, b})
            if (fd >= 0) close(fd);
    }

    std::atomic<bool> stop_{false}, searchSeen_{false}, finished_{false};
    Clock::time_point searchTime_;
    std::thread thread_;
};

class SearchTest : public ManagerDialogTest {
protected:
    void SetUp() override
    {
        QDE_REQUIRE_NETNS();
        ManagerDialogTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        host = std::make_unique<NetNs>("host");
    }

    void TearDown() override
    {
        devices.clear();
        inHost.reset();
        ManagerDialogTest::TearDown();
    }

    // A device namespace joined to the host by its own veth pair.
    std::unique_ptr<NetNs> Link(const std::string& host_if, const std::string& net, bool default_route)
    {
        auto ns = std::make_unique<NetNs>("dev");
        EXPECT_TRUE(qde::testing::link_veth(*host, host_if, net + "1/24", *ns, "eth0", net + "2/24",
                                            default_route));
        return ns;
    }

    // A qdesim at net<n> in ns; its address is added to ns unless it is .2.
    void StartDevice(const NetNs& ns, const std::string& net, int n, std::vector<std::string> args)
    {
        const std::string ip = net + std::to_string(n);
        if (n != 2) {
            ASSERT_TRUE(ns.ip({"addr", "add", ip + "/24", "dev", "eth0"}));
        }
        char mac[18];
        std::snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", std::stoi(net.substr(net.find('.', 3) + 1)), n);
        std::vector<std::string> argv{QDESIM_PATH, "--ip", ip, "--mac", mac, "--timeout", "120"};
        argv.insert(argv.end(), args.begin(), args.end());
        devices.push_back(std::make_unique<Child>(argv, ns.name()));
        const bool ssdp = std::find(args.begin(), args.end(), "ssdp") != args.end();
        ASSERT_TRUE(devices.back()->wait_for_output(ssdp ? "ssdp: answering" : "discovery: answering", 10s))
            << devices.back()->err();
    }

    // Presses Search from inside a running event loop, as a user would, and
    // waits for the handler to return. `during` runs once while it searches.
    void Search(const std::function<void()>& during = {})
    {
        if (!inHost) inHost = std::make_unique<EnterNetns>(host->name());
        ASSERT_TRUE(inHost->ok());
        bool done = false, ran = false;
        wxTimer probe;
        probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (done) return;
            ran = true;
            searchEnabledDuring = Get<wxButton>("ID_BUTTON1").IsEnabled();
            if (during) during();
        });
        dialog->CallAfter([&] {
            probe.StartOnce(200);
            Click("ID_BUTTON1");
            done = true;
        });
        ASSERT_TRUE(qde::gui::PumpUntil([&] { return done; }, 60s));
        // Every search waits at least 1 s for the broadcast replies and 3 s for
        // SSDP, so the probe always fires inside it when the window keeps
        // handling events.
        EXPECT_TRUE(ran || Get<LogControl>("ID_TEXTCTRL1").GetValue().Contains("No free sockets"))
            << "no timer event reached the window during the search";
        EXPECT_TRUE(Get<wxButton>("ID_BUTTON1").IsEnabled());
    }

    std::vector<std::vector<std::string>> Rows()
    {
        auto& grid = Get<wxGrid>("ID_GRID1");
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < grid.GetNumberRows(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < 4; ++c) row.push_back(grid.GetCellValue(r, c).ToStdString(wxConvUTF8));
            rows.push_back(row);
        }
        return rows;
    }

    std::unique_ptr<NetNs> host;
    std::unique_ptr<EnterNetns> inHost;
    std::vector<std::unique_ptr<Child>> devices;
    bool searchEnabledDuring = true;
};

using Row = std::vector<std::string>;

TEST_F(SearchTest, BothPhasesFillTheTableQueryRepliesFirst)
{
    auto dev = Link("eth0", "10.9.0.", true);
    StartDevice(*dev, "10.9.0.", 2, {"--role", "discovery", "--name", "Boiler"});
    StartDevice(*dev, "10.9.0.", 3,
                {"--role", "discovery,ssdp", "--name", "QD-ETH", "--fw-version", "1.2.1", "--query-version", "103"});
    StartDevice(*dev, "10.9.0.", 4, {"--role", "ssdp", "--ssdp-twice", "--fw-version", "1.02"});
    StartDevice(*dev, "10.9.0.", 5, {"--role", "ssdp", "--fw-version", "104"});                   // not listed
    StartDevice(*dev, "10.9.0.", 6, {"--role", "discovery", "--query-form", "bad-checksum"});  // not listed

    Get<wxGrid>("ID_GRID1").SetCellValue(7, 0, "left from before");
    Search();
    EXPECT_FALSE(searchEnabledDuring);
    EXPECT_EQ(LogText(), kStart + "\nSearch completed. Found 4 devices");

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 10u);
    // Within a phase the order is that of arrival; the phases keep theirs.
    const std::set<Row> query(rows.begin(), rows.begin() + 2);
    EXPECT_EQ(query, (std::set<Row>{{"Boiler", "10.9.0.2", "02:00:00:00:00:02", "258"},
                                    {"QD-ETH", "10.9.0.3", "02:00:00:00:00:03", "103"}}));
    // A device that answers both ways has a row from each phase; one that
    // answers the M-SEARCH twice has one.
    const std::set<Row> ssdp(rows.begin() + 2, rows.begin() + 4);
    EXPECT_EQ(ssdp, (std::set<Row>{{"QD-ETH", "10.9.0.3", "02:00:00:00:00:03", "1.2.1"},
                                   {"QD-ETH-SIM", "10.9.0.4", "02:00:00:00:00:04", "1.02"}}));
    for (size_t r = 4; r < rows.size(); ++r) EXPECT_EQ(rows[r], Row(4, "")) << "row " << r;
}

TEST_F(SearchTest, ElevenDevicesGrowTheTableAndASecondSearchStartsFromEmptyCells)
{
    auto dev = Link("eth0", "10.9.0.", true);
    for (int n = 2; n <= 12; ++n) StartDevice(*dev, "10.9.0.", n, {"--role", "discovery"});
    Search();
    EXPECT_EQ(LogText(), kStart + "\nSearch completed. Found 11 devices");
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 12u);
    std::set<std::string> ips;
    for (int r = 0; r < 11; ++r) ips.insert(rows[r][1]);
    EXPECT_EQ(ips.size(), 11u);
    EXPECT_EQ(rows[11], Row(4, ""));

    // Only one device is left; what the first search wrote is gone as soon
    // as the second one starts.
    devices.resize(1);
    Get<LogControl>("ID_TEXTCTRL1").Clear();
    std::vector<Row> during;
    Search([&] { during = Rows(); });
    ASSERT_EQ(during.size(), 12u);
    for (const Row& row : during) EXPECT_EQ(row, Row(4, ""));
    EXPECT_EQ(LogText(), kStart + "\nSearch completed. Found 1 device");
    rows = Rows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], (Row{"QD-ETH-SIM", "10.9.0.2", "02:00:00:00:00:02", "258"}));
    for (int r = 1; r < 12; ++r) EXPECT_EQ(rows[r], Row(4, "")) << "row " << r;
}

TEST_F(SearchTest, LoopbackOnlyHostHasNoFreeSockets)
{
    // Multicast could leave through loopback here, and a listener waits for
    // it: no SSDP request may be sent when the search cannot run.
    ASSERT_TRUE(host->ip({"link", "set", "lo", "multicast", "on"}));
    ASSERT_TRUE(host->ip({"route", "add", "239.0.0.0/8", "dev", "lo"}));
    inHost = std::make_unique<EnterNetns>(host->name());
    ASSERT_TRUE(inHost->ok());
    const int listener = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(1900);
    ip_mreqn join{};
    inet_pton(AF_INET, "239.255.255.250", &join.imr_multiaddr);
    join.imr_ifindex = 1;  // lo
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(setsockopt(listener, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join), 0);

    Get<wxGrid>("ID_GRID1").SetCellValue(0, 1, "10.0.0.1");
    Search();
    EXPECT_EQ(LogText(), kStart +
                             "\nNo free sockets"
                             "\nno usable IPv4 interface: this host has no address but 0.0.0.0 and 127.0.0.1"
                             "\nSearch completed. Not found any devices");
    for (const Row& row : Rows()) EXPECT_EQ(row, Row(4, ""));
    char buf[512];
    EXPECT_LT(recv(listener, buf, sizeof buf, MSG_DONTWAIT), 0) << "an M-SEARCH was sent";
    close(listener);
}

// A user without the privilege to bind port 23 learns why and what to do.
TEST_F(SearchTest, WithoutThePrivilegeTheLogSaysWhyAndHowToGrantIt)
{
    auto dev = Link("eth0", "10.9.0.", true);
    qde::testing::WithoutBindCapability user;
    ASSERT_TRUE(user.ok());
    Search();
    EXPECT_EQ(LogText(), kStart +
                             "\nNo free sockets"
                             "\ncannot bind UDP port 23 on 10.9.0.1: Permission denied (ports below 1024 need root "
                             "or the cap_net_bind_service capability, for example: setcap "
                             "cap_net_bind_service=ep <program>)"
                             "\nSearch completed. Not found any devices");
}

TEST_F(SearchTest, DevicesBehindEitherOfTwoInterfacesAreFound)
{
    auto a = Link("eth0", "10.9.0.", true);
    auto b = Link("eth1", "10.8.0.", false);
    StartDevice(*a, "10.9.0.", 2, {"--role", "discovery", "--name", "West"});
    StartDevice(*b, "10.8.0.", 2, {"--role", "discovery", "--name", "East"});
    Search();
    EXPECT_EQ(LogText(), kStart + "\nSearch completed. Found 2 devices");
    const auto rows = Rows();
    EXPECT_EQ(std::set<Row>(rows.begin(), rows.begin() + 2),
              (std::set<Row>{{"West", "10.9.0.2", "02:00:00:00:00:02", "258"},
                             {"East", "10.8.0.2", "02:00:00:00:00:02", "258"}}));
}

TEST_F(SearchTest, SsdpSendFailureKeepsTheQueryRows)
{
    auto dev = Link("eth0", "10.9.0.", true);
    for (int n = 2; n <= 4; ++n) StartDevice(*dev, "10.9.0.", n, {"--role", "discovery,ssdp"});
    // The multicast group is unreachable from the host: the M-SEARCH cannot be sent.
    ASSERT_TRUE(host->ip({"route", "add", "unreachable", "239.255.255.250/32"}));
    Search();
    EXPECT_EQ(LogText(), kStart + "\nError writing socket: Input/Output error.\nSearch completed. Found 3 devices");
}

TEST_F(SearchTest, AnSsdpFloodEndsThePhaseInTimeWithOneRowPerDevice)
{
    auto dev = Link("eth0", "10.9.0.", true);
    ASSERT_TRUE(dev->ip({"addr", "add", "10.9.0.3/24", "dev", "eth0"}));
    SsdpFlood flood(dev->name());
    // The window must keep answering while the flood lasts.
    int ticksDuringFlood = 0;
    wxTimer ticker;
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ticksDuringFlood += flood.Running(); });
    ticker.Start(100);
    Clock::time_point searchEnd;
    bool floodRanOn = false;
    Search();
    searchEnd = Clock::now();
    floodRanOn = flood.Running();
    ticker.Stop();

    ASSERT_TRUE(flood.SearchSeen());
    // The phase ends 10 s after it began; the margin is for a loaded machine.
    EXPECT_LT(searchEnd - flood.SearchTime(), 12s);
    EXPECT_TRUE(floodRanOn) << "the flood ended before the search: nothing was shown";
    EXPECT_GT(ticksDuringFlood, 0);
    EXPECT_EQ(LogText(), kStart + "\nSearch completed. Found 2 devices");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], (Row{"QD-ETH", "10.9.0.2", "02:00:00:00:00:02", "1.02"}));
    EXPECT_EQ(rows[1], (Row{"QD-ETH", "10.9.0.3", "02:00:00:00:00:03", "1.02"}));
    for (size_t r = 2; r < rows.size(); ++r) EXPECT_EQ(rows[r], Row(4, "")) << "row " << r;
}

TEST_F(SearchTest, ClosingTheWindowEndsTheSearchAtOnce)
{
    // Nothing may keep a closed manager running: a close during either phase
    // ends the search, which otherwise takes at least 8 s here.
    auto dev = Link("eth0", "10.9.0.", true);
    ASSERT_TRUE(dev->ip({"addr", "add", "10.9.0.3/24", "dev", "eth0"}));
    struct Case {
        const char* phase;
        bool flood;
    } cases[] = {{"broadcast query", false}, {"SSDP during a flood", true}};
    for (const Case& c : cases) {
        std::unique_ptr<SsdpFlood> flood;
        if (c.flood) flood = std::make_unique<SsdpFlood>(dev->name());
        Clock::time_point closedAt{};
        const Clock::time_point start = Clock::now();
        wxTimer closer;
        closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            const bool due = flood ? flood->SearchSeen() && Clock::now() - flood->SearchTime() > 2s
                                   : Clock::now() - start > 1s;
            if (closedAt != Clock::time_point{} || !due) return;
            closedAt = Clock::now();
            dialog->Close();
        });
        closer.Start(100);
        Search();
        const Clock::time_point searchEnd = Clock::now();
        closer.Stop();
        ASSERT_NE(closedAt, Clock::time_point{}) << c.phase;
        EXPECT_LT(searchEnd - closedAt, 3s) << c.phase;
        dialog->Show();
    }
}

}  // namespace
