// The discovery-query role: answers the manager's 4-byte broadcast query on
// UDP port 23 with a reply of the chosen form. Several qdesim processes may
// share one namespace, each with its own --ip: they all hear the broadcast and
// each answers from its own address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/udp.h"
#include "sim/discovery_reply.h"
#include "sim/role.h"

namespace qde::sim {
namespace {

// Sends from a chosen local address (when given) out of a socket bound to the wildcard.
bool SendFromAddress(int fd, const std::vector<uint8_t>& bytes, const sockaddr_in& to,
                     const net::Ipv4& source) {
  iovec iov{const_cast<uint8_t*>(bytes.data()), bytes.size()};
  msghdr msg{};
  msg.msg_name = const_cast<sockaddr_in*>(&to);
  msg.msg_namelen = sizeof to;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  if (source != net::kAnyAddress) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    std::memcpy(&info.ipi_spec_dst.s_addr, source.data(), 4);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
  }
  return sendmsg(fd, &msg, 0) == static_cast<ssize_t>(bytes.size());
}

struct QuerySettings {
  ReplyForm form = ReplyForm::kFull;
  ReplyFields fields;
  bool twice = false;
};

class DiscoveryQueryRole : public Role {
 public:
  DiscoveryQueryRole(Device& device, QuerySettings settings) : device_(device), settings_(std::move(settings)) {}
  ~DiscoveryQueryRole() override {
    if (fd_ >= 0) close(fd_);
  }

  bool start(EventLoop& loop, std::string* error) override {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(discovery::kQueryPort);
    if (fd_ < 0 || setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      *error = std::string("cannot listen on UDP port 23: ") + std::strerror(errno);
      return false;
    }
    loop.watch_readable(fd_, [this] { OnDatagram(); });
    Say("answering the broadcast query on UDP port 23");
    return true;
  }

 private:
  static void Say(const std::string& line) { say("discovery", line); }

  void OnDatagram() {
    uint8_t buffer[512];
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
    if (n != static_cast<ssize_t>(discovery::kQueryPacket.size()) ||
        std::memcmp(buffer, discovery::kQueryPacket.data(), discovery::kQueryPacket.size()) != 0)
      return;
    ReplyFields fields = settings_.fields;
    std::memcpy(fields.client.data(), &from.sin_addr.s_addr, 4);
    const auto reply = BuildQueryReply(settings_.form, fields);
    char asker[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &from.sin_addr, asker, sizeof asker);
    for (int i = 0; i < (settings_.twice ? 2 : 1); ++i) {
      if (!SendFromAddress(fd_, reply, from, device_.ip)) {
        std::fprintf(stderr, "qdesim: discovery: reply to %s failed: %s\n", asker, std::strerror(errno));
        return;
      }
    }
    Say(std::string("answered the query from ") + asker);
  }

  Device& device_;
  QuerySettings settings_;
  int fd_ = -1;
};

std::unique_ptr<Role> CreateQueryRole(Device& device, const RoleArgs& args, std::string* error) {
  QuerySettings s;
  const std::string form = args.value("query-form", "full");
  if (form == "full") s.form = ReplyForm::kFull;
  else if (form == "16") s.form = ReplyForm::kShort16;
  else if (form == "10") s.form = ReplyForm::kShort10;
  else if (form == "bad-checksum") s.form = ReplyForm::kBadChecksum;
  else {
    *error = "--query-form wants full, 16, 10 or bad-checksum, not '" + form + "'";
    return nullptr;
  }
  long board = 1, version = 258;
  if (!args.integer("query-board", 1, 0, 255, &board, error) ||
      !args.integer("query-version", 258, INT32_MIN, INT32_MAX, &version, error))
    return nullptr;
  s.fields.board_type = static_cast<uint8_t>(board);
  s.fields.version = static_cast<int32_t>(version);
  s.fields.mac = device.mac;
  s.fields.title = args.value("query-title", device.name);
  s.twice = args.has("query-twice");
  return std::make_unique<DiscoveryQueryRole>(device, std::move(s));
}

const RoleRegistration kDiscoveryQueryRole{{
    "discovery",
    "answers the manager's broadcast query on UDP port 23 (from --ip when given)",
    {
        {"query-form", "FORM", "reply form: full (84 bytes, with title), 16, 10 or bad-checksum (default full)"},
        {"query-board", "N", "board type in the reply (default 1)"},
        {"query-version", "N", "firmware version number in the reply (default 258)"},
        {"query-title", "TEXT", "title in a full reply (default: the device name)"},
        {"query-twice", "", "send every reply twice"},
    },
    CreateQueryRole}};

}  // namespace
}  // namespace qde::sim
