// A tiny DNS server on 127.0.0.1 (UDP, port chosen by the system) for the
// HTTP client's tests: it either never answers, or answers every A query
// with 127.0.0.1 (and other queries with no records). It runs on a thread of
// its own and counts the queries it received.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace th::test {

class LoopbackDnsServer {
public:
    enum class Mode { Silent, AnswerLoopback };

    explicit LoopbackDnsServer(Mode mode) : mode_(mode) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackDnsServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    LoopbackDnsServer(const LoopbackDnsServer&) = delete;
    LoopbackDnsServer& operator=(const LoopbackDnsServer&) = delete;

    /// "127.0.0.1:<port>", as the setting net.dnsServers takes it.
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    int queries() const { return queries_; }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            std::uint8_t buf[512];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 12) continue;
            ++queries_;
            if (mode_ == Mode::Silent) continue;
            // The question ends after its name (labels up to a zero byte) and type and class.
            std::size_t end = 12;
            while (end < static_cast<std::size_t>(n) && buf[end] != 0) end += buf[end] + 1u;
            end += 5;
            if (end > static_cast<std::size_t>(n)) continue;
            const bool typeA = buf[end - 4] == 0 && buf[end - 3] == 1;
            std::vector<std::uint8_t> reply(buf, buf + end);
            reply[2] = 0x81;  // a response, recursion desired and available, no error
            reply[3] = 0x80;
            reply[6] = 0;
            reply[7] = typeA ? 1 : 0;  // answers
            reply[8] = reply[9] = reply[10] = reply[11] = 0;
            if (typeA) {
                const std::uint8_t answer[] = {0xC0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
                reply.insert(reply.end(), std::begin(answer), std::end(answer));
            }
            ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    Mode mode_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> queries_{0};
    std::thread thread_;
};

}  // namespace th::test
