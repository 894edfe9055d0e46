#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace host::devtools
{
    // Splits what arrives on a DevTools pipe into its messages: each ends
    // with a NUL byte. A message longer than the limit is dropped whole,
    // without being kept, and reported with the length it had.
    class MessageReader
    {
    public:
        using OnMessage = std::function<void(std::string&& message)>;
        using OnOversized = std::function<void(std::size_t length)>;

        MessageReader(std::size_t maxLength, OnMessage onMessage, OnOversized onOversized);

        void Feed(const char* data, std::size_t size);

        // Bytes of an unfinished message when the pipe ended.
        std::size_t Pending() const noexcept
        {
            return dropping_ ? dropped_ : buffer_.size();
        }

    private:
        std::size_t maxLength_;
        OnMessage onMessage_;
        OnOversized onOversized_;
        std::string buffer_;
        bool dropping_ = false;
        std::size_t dropped_ = 0;
    };

    // The largest message we take from the engine: a 1920x1080 screencast
    // frame of noise is about 11 MB of base64.
    constexpr std::size_t kMaxMessageLength = 64u << 20;
}
