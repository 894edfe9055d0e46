#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The lines the player sent from the chat input, newest first, browsed with
// the Up and Down keys. While browsing, the text the player had typed before
// is kept as a draft and comes back when browsing ends at the bottom.
class ChatInputHistory
{
public:
    // At most this many lines are read from the recall file.
    static constexpr std::size_t kLoadLimit = 200;

    // One line older. Leaving the input's own text saves `current` as the
    // draft. Returns the line now shown, or nothing at the oldest line.
    std::optional<std::string> Up(std::string_view current);

    // One line newer; below the newest line the draft comes back and browsing
    // ends. Returns nothing when not browsing.
    std::optional<std::string> Down();

    // Remembers a sent line as the newest; browsing ends and the draft goes.
    void Push(std::string text);

    // Appends the non-empty lines of the recall file (UTF-8, one a line,
    // newest first) until kLoadLimit lines are held. A missing file is not an
    // error; one that cannot be read is logged and changes nothing.
    void Load(const std::filesystem::path& file);

    // Writes every line, newest first, each ended by "\n", through a temporary
    // file so that a failed write leaves the old file whole. Throws
    // host::files::WriteError.
    void Save(const std::filesystem::path& file) const;

    const std::deque<std::string>& Entries() const noexcept
    {
        return entries_;
    }
    // The line shown while browsing (0 = newest), or -1.
    std::ptrdiff_t Index() const noexcept
    {
        return index_;
    }
    const std::string& Draft() const noexcept
    {
        return draft_;
    }

private:
    std::deque<std::string> entries_;
    std::ptrdiff_t index_ = -1;
    std::string draft_;
};
