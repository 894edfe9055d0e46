/*
 * Tests the host UDP socket layer on loopback. Cases cover the strict dotted IPv4 parser, a send
 * that names its sender, truncation to a short buffer, Shutdown waking a blocked receive, and a
 * second bind to a taken port. Open binds to loopback, on port 0 unless told otherwise, and
 * reports the error code through a non-fatal check. Callers must assert its result before use.
 */
#include "Host/Public/UdpSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
    using namespace std::chrono_literals;
    using host::net::Endpoint;
    using host::net::IUdpSocket;

    constexpr std::uint32_t kLoopback = 0x7F000001;

    std::unique_ptr<IUdpSocket> Open(std::uint16_t port = 0)
    {
        std::uint32_t error = 0;
        auto socket = host::net::OpenUdpSocket(kLoopback, port, error);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(socket, nullptr) << "error " << error;
        return socket;
    }

    TEST(UdpSocket, ParsesDottedIPv4AndNothingElse)
    {
        struct Case
        {
            std::string_view text;
            bool valid;
            std::uint32_t address;
        };
        // Expected addresses are host-order integers. Refused inputs include surrounding spaces,
        // hex parts and a long run of leading zeros. The 14-byte view with an embedded NUL must
        // fail, so the parser reads the whole view rather than stopping at the NUL.
        const Case cases[] = {
            {"127.0.0.1", true, 0x7F000001},
            {"0.0.0.0", true, 0},
            {"255.255.255.255", true, 0xFFFFFFFF},
            {"10.1.2.3", true, 0x0A010203},
            {"", false, 0},
            {"1.2.3", false, 0},
            {"1.2.3.4.5", false, 0},
            {"256.0.0.1", false, 0},
            {" 1.2.3.4", false, 0},
            {"1.2.3.4 ", false, 0},
            {"localhost", false, 0},
            {"::1", false, 0},
            {"0x7f.0.0.1", false, 0},
            {std::string_view("127.0.0.1\0junk", 14), false, 0},
            {"127.000000000.0.1", false, 0},
        };
        for (const Case& c : cases)
        {
            // The sentinel must survive every refused parse and be replaced by every accepted one.
            std::uint32_t address = 0xDEADBEEF;
            EXPECT_EQ(host::net::ParseIPv4(c.text, address), c.valid) << c.text;
            EXPECT_EQ(address, c.valid ? c.address : 0xDEADBEEF) << c.text;
        }
    }

    TEST(UdpSocket, CarriesADatagramAndNamesItsSender)
    {
        auto a = Open();
        auto b = Open();
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->LocalPort(), 0);
        const std::vector<std::uint8_t> sent = {1, 2, 3, 4, 5, 6, 7};
        ASSERT_TRUE(a->SendTo({kLoopback, b->LocalPort()}, sent));

        std::vector<std::uint8_t> buffer(64);
        const host::net::Received got = b->ReceiveFrom(buffer);
        EXPECT_EQ(got.error, 0u);
        EXPECT_TRUE(got.ipv4);
        // The sender is reported as a's loopback address and bound port.
        EXPECT_EQ(got.from, (Endpoint{kLoopback, a->LocalPort()}));
        ASSERT_EQ(got.size, sent.size());
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 7), sent);
    }

    TEST(UdpSocket, CutsALongerDatagramToTheBuffer)
    {
        auto a = Open();
        auto b = Open();
        ASSERT_TRUE(a && b);
        const std::vector<std::uint8_t> sent = {9, 8, 7, 6, 5, 4};
        ASSERT_TRUE(a->SendTo({kLoopback, b->LocalPort()}, sent));
        // The 4-byte buffer is two bytes short of the 6-byte datagram. The receive still succeeds,
        // and size reports the 4 bytes copied, not the datagram's length.
        std::vector<std::uint8_t> buffer(4, 0);
        const host::net::Received got = b->ReceiveFrom(buffer);
        EXPECT_EQ(got.error, 0u);
        EXPECT_EQ(got.size, 4u);
        EXPECT_EQ(buffer, (std::vector<std::uint8_t>{9, 8, 7, 6}));
    }

    TEST(UdpSocket, ShutdownWakesABlockedReceiveAndFailsLaterOnes)
    {
        auto socket = Open();
        ASSERT_TRUE(socket);
        std::promise<host::net::Received> result;
        std::future<host::net::Received> done = result.get_future();
        std::thread receiver([&] {
            std::vector<std::uint8_t> buffer(16);
            result.set_value(socket->ReceiveFrom(buffer));
        });
        // The receive is blocked (or about to be): either way it must end.
        EXPECT_EQ(done.wait_for(50ms), std::future_status::timeout);
        socket->Shutdown();
        const bool woke = done.wait_for(5s) == std::future_status::ready;
        // Without this datagram, join would wait forever on a receive that Shutdown did not wake.
        if (!woke)
        {
            // Unblock it so the test can end, then fail.
            auto poke = Open();
            poke->SendTo({kLoopback, socket->LocalPort()}, std::vector<std::uint8_t>{1});
        }
        receiver.join();
        ASSERT_TRUE(woke);
        // A receive ended by Shutdown reports a nonzero error.
        EXPECT_NE(done.get().error, 0u);

        std::vector<std::uint8_t> buffer(16);
        // After Shutdown, both receive and send fail at once.
        EXPECT_NE(socket->ReceiveFrom(buffer).error, 0u);
        EXPECT_FALSE(socket->SendTo({kLoopback, 9}, buffer));
        socket->Shutdown(); // a second time changes nothing
    }

    TEST(UdpSocket, ABoundPortCannotBeBoundAgain)
    {
        auto first = Open();
        ASSERT_TRUE(first);
        std::uint32_t error = 0;
        // Binding the same loopback port again must give no socket and EADDRINUSE.
        auto second = host::net::OpenUdpSocket(kLoopback, first->LocalPort(), error);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(error, static_cast<std::uint32_t>(EADDRINUSE));
    }
}
