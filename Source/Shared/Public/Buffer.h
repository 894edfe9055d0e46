#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

// An owned, zero-initialised block of bytes of a fixed size.
class Buffer
{
public:
    Buffer() noexcept = default;
    explicit Buffer(std::size_t size);
    Buffer(const void* bytes, std::size_t size);

    // A block whose bytes are left as they are, for a producer that writes
    // every one of them before the buffer is used.
    static Buffer ForOverwrite(std::size_t size);

    Buffer(const Buffer& other);
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(const Buffer& other);
    Buffer& operator=(Buffer&& other) noexcept;
    ~Buffer() = default;

    std::uint8_t* Data() noexcept { return data_.get(); }
    const std::uint8_t* Data() const noexcept { return data_.get(); }
    std::size_t Size() const noexcept { return size_; }
    bool Empty() const noexcept { return size_ == 0; }

    // Copies `size` bytes to `offset`; throws std::out_of_range when they do
    // not fit.
    void WriteBytes(std::size_t offset, const void* bytes, std::size_t size);

    template <typename T>
    void Write(std::size_t offset, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "Buffer::Write needs a trivially copyable type");
        WriteBytes(offset, &value, sizeof(T));
    }

    // Reads a value stored at `offset`; throws std::out_of_range when it does
    // not lie inside the buffer.
    template <typename T>
    T Read(std::size_t offset) const
    {
        static_assert(std::is_trivially_copyable_v<T>, "Buffer::Read needs a trivially copyable type");
        CheckRange(offset, sizeof(T));
        T value;
        std::memcpy(&value, data_.get() + offset, sizeof(T));
        return value;
    }

private:
    void CheckRange(std::size_t offset, std::size_t size) const;

    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};
