#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// A TCP client of a line protocol on 127.0.0.1, for the control channel's tests.
class LineClient
{
public:
    explicit LineClient(std::uint16_t port);
    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    void Send(const std::string& bytes);
    // The next line without its "\n"; nothing when the peer closed the
    // connection or nothing came within the timeout (five seconds).
    std::optional<std::string> ReadLine();
    // True when the peer closed the connection (after whatever it still sent).
    bool Closed();

private:
    int fd_ = -1;
    std::string pending_;
};
