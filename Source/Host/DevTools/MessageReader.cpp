/*
 * Feed takes the stream in any slicing. It scans each chunk for NUL terminators, gathers partial
 * messages in buffer_ and hands each complete one to onMessage_. Once the gathered length would
 * pass maxLength_, it frees the buffer and only counts bytes up to the terminator, then passes the
 * count to onOversized_. A message of exactly maxLength_ bytes is still delivered.
 */
#include "Host/DevTools/MessageReader.h"

#include <cstring>

host::devtools::MessageReader::MessageReader(std::size_t maxLength, OnMessage onMessage, OnOversized onOversized)
    : maxLength_(maxLength), onMessage_(std::move(onMessage)), onOversized_(std::move(onOversized))
{
}

void host::devtools::MessageReader::Feed(const char* data, std::size_t size)
{
    while (size > 0)
    {
        const char* end = static_cast<const char*>(std::memchr(data, '\0', size));
        const std::size_t part = end != nullptr ? static_cast<std::size_t>(end - data) : size;
        if (dropping_)
        {
            dropped_ += part;
        }
        else if (buffer_.size() + part > maxLength_)
        {
            dropping_ = true;
            // The count includes the bytes already buffered before the limit was crossed.
            dropped_ = buffer_.size() + part;
            std::string().swap(buffer_);
        }
        else
        {
            buffer_.append(data, part);
        }
        if (end == nullptr)
        {
            return;
        }
        if (dropping_)
        {
            onOversized_(dropped_);
            dropping_ = false;
            dropped_ = 0;
        }
        else
        {
            std::string message;
            message.swap(buffer_);
            onMessage_(std::move(message));
        }
        // The +1 steps over the NUL itself.
        data += part + 1;
        size -= part + 1;
    }
}
