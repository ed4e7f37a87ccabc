// The terminal role: the device's TCP terminal. It listens (port 23 by
// default), takes one client at a time, and answers in its mode: raw echo,
// Telnet with option requests, one of the VMPC link protocols, or a flood of
// bytes for measurements. Everything that comes in and every reply it reads
// out of a Telnet or VMPC exchange is printed, one line each, so a test can
// check the bytes on the device's side.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/terminal/data_entry.h"
#include "sim/role.h"
#include "sim/tcp_listen.h"
#include "sim/terminal_session.h"

namespace qde::sim {

using namespace terminal;

namespace {

using namespace std::chrono_literals;

// Size of each recv in read_client (a 65536-byte stack buffer) and the largest batch of flood
// bytes generated at a time.
constexpr std::size_t kChunk = 64 * 1024;
// Gap between the two writes of a split reply, the 100 ms promised in the --terminal-split help.
constexpr auto kSplitPause = 100ms;

// Filled by create from the --terminal-* options and moved into the server, which reads it for
// every connection it serves.
struct Settings {
  in_addr bind_address{};
  std::uint16_t port = 23;
  TerminalMode mode = TerminalMode::Echo;
  std::uint8_t key[16]{};
  ByteList greeting;          // sent after connecting, after the mode's opening
  std::size_t split_at = 0;   // 0: send replies whole
  std::uint64_t close_after = 0;  // 0: never
  // Bytes each client receives in flood mode; 1u << 20 is 1048576, the default named in the option
  // help.
  std::uint64_t flood = 1u << 20;
};

void say(const std::string& line) { sim::say("terminal", line); }

class TerminalServer : public Role {
 public:
  explicit TerminalServer(Settings settings) : settings_(std::move(settings)) {}
  // drop_client calls into loop_ when a client is connected, so in that case the event loop has to
  // outlive the server.
  ~TerminalServer() override {
    drop_client();
    if (listener_ >= 0) ::close(listener_);
  }

  bool start(EventLoop& loop, std::string* error) override {
    // Kept for queue, update_watch and drop_client, which all call into the loop later.
    loop_ = &loop;
    net::Ipv4 address;
    // inet_pton stored the address in network byte order, and the four bytes go across unchanged.
    std::memcpy(address.data(), &settings_.bind_address, 4);
    listener_ = tcp_listen(settings_.port, error, address);
    if (listener_ < 0) return false;
    loop.watch_readable(listener_, [this] { on_accept(); });
    // With port 0 this prints the port the kernel picked, which is how a test learns it.
    say("listening on " + net::to_string(local_address(listener_)) + ":" +
        std::to_string(local_port(listener_)));
    return true;
  }

 private:

  void on_accept() {
    // The peer address is not needed; the descriptor is non-blocking so recv and send return
    // EAGAIN instead of stalling the loop.
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // One client at a time: a newer connection wins, and the older one is closed along with its
    // session and pending output.
    if (client_ >= 0) {
      say("a new client replaces the connected one");
      drop_client();
    }
    client_ = fd;
    // Per-connection counters and output restart, so close_after and the flood length count from
    // zero for each client.
    received_ = 0;
    flood_sent_ = 0;
    out_.clear();
    session_ = std::make_unique<TerminalSession>(settings_.mode, settings_.key);
    say("connected");
    // The mode's opening (Telnet option requests, empty in other modes) goes before the configured
    // greeting, and both pass through queue, so a split applies to them too.
    ByteList first = session_->opening();
    first.insert(first.end(), settings_.greeting.begin(), settings_.greeting.end());
    queue(first);
    update_watch();
  }

  // Replies go out whole, or in two writes when a split is asked for.
  void queue(const ByteList& bytes) {
    if (bytes.empty()) return;
    // Example: with split_at 4, a 10-byte reply queues bytes 0 to 3 now and bytes 4 to 9 after 100
    // ms; a reply of 4 bytes or fewer goes out whole.
    if (settings_.split_at == 0 || bytes.size() <= settings_.split_at) {
      out_.insert(out_.end(), bytes.begin(), bytes.end());
      return;
    }
    out_.insert(out_.end(), bytes.begin(), bytes.begin() + settings_.split_at);
    ByteList rest(bytes.begin() + settings_.split_at, bytes.end());
    // The lambda compares client_ with the descriptor captured here and discards the rest once
    // they differ, for example after the client was dropped.
    const int client = client_;
    loop_->after(kSplitPause, [this, client, rest] {
      if (client_ != client) return;
      out_.insert(out_.end(), rest.begin(), rest.end());
      // The timer fires outside on_client, so it has to turn on POLLOUT itself.
      update_watch();
    });
  }

  bool flooding() const {
    // True while a flood connection still has bytes to generate; false in every other mode.
    return settings_.mode == TerminalMode::Flood && flood_sent_ < settings_.flood;
  }

  void update_watch() {
    if (client_ < 0) return;
    // POLLOUT is asked for only while there is something to write, otherwise an idle writable
    // socket would wake the loop again and again.
    const short events = POLLIN | ((!out_.empty() || flooding()) ? POLLOUT : 0);
    loop_->watch(client_, events, [this](short revents) { on_client(revents); });
  }

  void on_client(short revents) {
    // POLLHUP and POLLERR also go through recv, which reports them as 0 or an error and drops the
    // client.
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
      // Returning here matters: drop_client has closed the descriptor and set client_ to -1, so
      // neither write_client nor update_watch may run.
      if (!read_client()) return;
    }
    if (revents & POLLOUT) {
      if (!write_client()) return;
    }
    update_watch();
  }

  // False once the client is gone.
  bool read_client() {
    std::uint8_t buffer[kChunk];
    const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (n <= 0) {
      say(n == 0 ? "closed by the client" : std::string("receive failed: ") + std::strerror(errno));
      drop_client();
      return false;
    }
    // Each chunk is printed in hex before the session sees it, then the session's notes, then
    // stdout is flushed so a test reading it sees the lines at once.
    std::printf("recv: %s\n", hex_text(buffer, static_cast<std::size_t>(n)).c_str());
    ByteList reply;
    std::vector<std::string> notes;
    session_->receive(buffer, static_cast<std::size_t>(n), reply, notes);
    for (const auto& note : notes) std::printf("%s\n", note.c_str());
    std::fflush(stdout);
    queue(reply);
    received_ += static_cast<std::uint64_t>(n);
    // close_after 0 disables this. The test is on the running total, so the chunk that reaches the
    // limit still gets its reply queued, but drop_client then clears it unsent.
    if (settings_.close_after && received_ >= settings_.close_after) {
      say("closing the connection after " + std::to_string(received_) + " bytes");
      drop_client();
      return false;
    }
    return true;
  }

  bool write_client() {
    // Flood bytes are generated only once out_ has drained, at most kChunk at a time; for example,
    // a flood of 100000 goes as 65536 bytes, then 34464.
    if (out_.empty() && flooding()) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, settings_.flood - flood_sent_));
      out_.resize(n);
      // flood_sent_ doubles as the pattern offset, so each batch carries on the 64-byte lines
      // exactly where the previous one stopped.
      flood_bytes(flood_sent_, out_.data(), n);
      flood_sent_ += n;
      if (!flooding()) say("flood: " + std::to_string(flood_sent_) + " bytes queued");
    }
    if (out_.empty()) return true;
    const ssize_t n = ::send(client_, out_.data(), out_.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) return true;
      say(std::string("send failed: ") + std::strerror(errno));
      drop_client();
      return false;
    }
    // Partial sends are normal on a non-blocking socket: only the bytes written are removed, and
    // the rest waits for the next POLLOUT.
    out_.erase(out_.begin(), out_.begin() + n);
    // Printed when out_ empties after the last flood batch has been generated.
    if (out_.empty() && settings_.mode == TerminalMode::Flood && !flooding()) say("flood: all sent");
    return true;
  }

  void drop_client() {
    if (client_ < 0) return;
    // Unwatched before closing, so the loop never polls a closed descriptor number.
    loop_->unwatch(client_);
    ::close(client_);
    client_ = -1;
    // The session goes with the connection; on_accept builds a fresh one, so Telnet and VMPC state
    // never carries across clients.
    session_.reset();
    out_.clear();
  }

  Settings settings_;
  EventLoop* loop_ = nullptr;
  int listener_ = -1;
  int client_ = -1;
  std::unique_ptr<TerminalSession> session_;
  ByteList out_;
  std::uint64_t received_ = 0;
  std::uint64_t flood_sent_ = 0;
};

// Checks every --terminal-* option before building the server; at the first bad one it sets *error
// and returns null.
std::unique_ptr<Role> create(Device&, const RoleArgs& args, std::string* error) {
  Settings s;
  const std::string bind = args.value("terminal-bind", "0.0.0.0");
  if (::inet_pton(AF_INET, bind.c_str(), &s.bind_address) != 1) {
    *error = "--terminal-bind wants an IPv4 address, not '" + bind + "'";
    return nullptr;
  }
  long port = 0, split = 0, close_after = 0, flood = 0;
  // Ranges are port 0 to 65535, split 0 to 65535, and close-after and flood 0 to 2^30, so the
  // casts below lose nothing.
  if (!args.integer("terminal-port", 23, 0, 65535, &port, error) ||
      !args.integer("terminal-split", 0, 0, 65535, &split, error) ||
      !args.integer("terminal-close-after", 0, 0, 1L << 30, &close_after, error) ||
      !args.integer("terminal-flood", 1L << 20, 0, 1L << 30, &flood, error))
    return nullptr;
  s.port = static_cast<std::uint16_t>(port);
  s.split_at = static_cast<std::size_t>(split);
  s.close_after = static_cast<std::uint64_t>(close_after);
  s.flood = static_cast<std::uint64_t>(flood);

  const std::string mode = args.value("terminal-mode", "echo");
  if (!parse_terminal_mode(mode, &s.mode)) {
    *error = "--terminal-mode wants echo, telnet, niv, ksa, ksa3 or flood, not '" + mode + "'";
    return nullptr;
  }
  const std::string key = args.value("terminal-key", "7391046285173940");
  // Exactly 16 characters, one byte each, the key length TerminalSession copies into both VMPC
  // protocol objects.
  if (key.size() != sizeof s.key) {
    *error = "--terminal-key wants 16 characters";
    return nullptr;
  }
  std::memcpy(s.key, key.data(), sizeof s.key);
  const std::string greeting = args.value("terminal-send");
  if (!parse_hex(reinterpret_cast<const std::uint8_t*>(greeting.data()), greeting.size(), s.greeting,
                 PROTOCOL_RAW)) {
    *error = "--terminal-send wants hexadecimal byte pairs, such as '41 0D 0A'";
    return nullptr;
  }
  return std::make_unique<TerminalServer>(std::move(s));
}

// Carries the role's name, summary, options and create function; the defaults stated in the help
// text have to be kept in step with those in create.
const RoleRegistration kTerminalRole{{
    "terminal",
    "the TCP terminal: echo, Telnet, a VMPC link protocol, or a flood of bytes",
    {
        {"terminal-bind", "ADDR", "local address to listen on (default 0.0.0.0)"},
        {"terminal-port", "PORT", "TCP port (default 23; 0 picks a free one, printed at start)"},
        {"terminal-mode", "MODE",
         "echo (default), telnet, niv, ksa, ksa3 (answer each frame with its payload), flood"},
        {"terminal-key", "TEXT", "the 16-character VMPC key (default 7391046285173940)"},
        {"terminal-send", "HEX", "bytes to send to each client after it connects, e.g. '41 0D 0A'"},
        {"terminal-split", "N", "fault: send every reply in two writes, the first N bytes 100 ms earlier"},
        {"terminal-close-after", "N", "close the connection once N bytes have come in"},
        {"terminal-flood", "N", "bytes a flood sends to each client (default 1048576)"},
    },
    create,
}};

}  // namespace
}  // namespace qde::sim
