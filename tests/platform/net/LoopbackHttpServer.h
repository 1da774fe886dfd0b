// A tiny HTTP/1.1 server on 127.0.0.1 for the HTTP client's tests. It runs
// on a thread of its own, answers each request with the handler's reply and
// closes the connection; a reply can be held back until release() (or for
// ever), and a listening port can be made that refuses connections.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace th::test {

class LoopbackHttpServer {
public:
    struct Request {
        std::string method;  // "GET", "POST"
        std::string target;  // path and query as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        /// The value of header `name` (case-insensitive), "" when missing.
        std::string header(const std::string& name) const {
            for (const auto& [n, v] : headers) {
                if (lower(n) == lower(name)) return v;
            }
            return {};
        }
        bool hasHeader(const std::string& name) const {
            return std::any_of(headers.begin(), headers.end(),
                               [&](const auto& h) { return lower(h.first) == lower(name); });
        }
    };

    struct Reply {
        int status = 200;
        std::string body;
        bool hold = false;       // answer only after release(); never without it
        bool sendLength = true;  // false: no Content-Length, the body ends with the connection
    };

    /// Called on the server thread for every complete request.
    using Handler = std::function<Reply(const Request&)>;

    explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        int yes = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }

    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        for (auto& c : clients_) ::close(c.fd);
        ::close(listen_);
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    /// "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    /// Every complete request received so far, in arrival order.
    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::size_t requestCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_.size();
    }
    /// Sends the held replies.
    void release() { released_ = true; }

    /// A loopback port on which nothing listens (connections are refused).
    static int refusingPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

private:
    struct Client {
        int fd = -1;
        std::string in;
        bool answered = false;
        bool holding = false;
        std::string out;
    };

    static std::string lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    /// A complete request at the front of `data`, or false while more must arrive.
    static bool parse(const std::string& data, Request& r) {
        auto end = data.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        std::string head = data.substr(0, end);
        std::size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        auto sp1 = first.find(' ');
        auto sp2 = first.find(' ', sp1 + 1);
        r.method = first.substr(0, sp1);
        r.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        r.headers.clear();
        std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            std::size_t next = head.find("\r\n", pos);
            if (next == std::string::npos) next = head.size();
            std::string line = head.substr(pos, next - pos);
            auto colon = line.find(':');
            std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            r.headers.emplace_back(line.substr(0, colon), value);
            pos = next + 2;
        }
        std::size_t length = 0;
        if (std::string cl = r.header("Content-Length"); !cl.empty()) length = std::stoul(cl);
        if (data.size() < end + 4 + length) return false;
        r.body = data.substr(end + 4, length);
        return true;
    }

    static std::string reason(int status) { return status == 200 ? "OK" : "Status"; }

    std::string render(const Reply& reply) {
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        out += "Content-Type: application/json\r\nConnection: close\r\n";
        if (reply.sendLength) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        out += "\r\n" + reply.body;
        return out;
    }

    void run() {
        while (!stop_) {
            std::vector<pollfd> fds{{listen_, POLLIN, 0}};
            for (auto& c : clients_)
                fds.push_back({c.fd, static_cast<short>(c.out.empty() ? POLLIN : POLLIN | POLLOUT), 0});
            ::poll(fds.data(), fds.size(), 5);
            if (int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK); fd >= 0) {
                Client c;
                c.fd = fd;
                clients_.push_back(std::move(c));
            }
            for (auto& c : clients_) serve(c);
            clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [](const Client& c) { return c.fd < 0; }),
                           clients_.end());
        }
    }

    void serve(Client& c) {
        char buf[16384];
        for (;;) {
            ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c.in.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) {
                // The client closed its end (it gave up, or timed out).
                ::close(c.fd);
                c.fd = -1;
                return;
            }
            break;
        }
        Request r;
        if (!c.answered && parse(c.in, r)) {
            c.answered = true;
            Reply reply = handler_(r);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(r);
            }
            c.holding = reply.hold;
            c.out = render(reply);
        }
        if (c.holding && released_) c.holding = false;
        if (!c.out.empty() && !c.holding) {
            ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n > 0) c.out.erase(0, static_cast<std::size_t>(n));
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) c.out.clear();
            if (c.out.empty()) {
                ::close(c.fd);
                c.fd = -1;
            }
        }
    }

    Handler handler_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> released_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<Client> clients_;  // server thread only
};

/// Runs `step` until `condition` holds or `seconds` of wall time pass (the
/// transfers move in real time). Returns whether the condition held.
inline bool pumpUntil(const std::function<bool()>& condition, const std::function<void()>& step, double seconds = 5) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace th::test
