/*
 * Keeps sent chat lines in a deque with the newest at the front, and index_ as the line being
 * browsed, -1 meaning none. Up and Down move index_ through the deque, Push adds a line and resets
 * browsing, and Load and Save move the lines to and from a file, one per line.
 */
#include "Client/Private/UI/Chat/ChatInputHistory.h"

#include "Host/Public/Files.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

#include <system_error>
#include <utility>

namespace
{
    // The line as valid UTF-8: invalid sequences become U+FFFD. Text mode on
    // Windows writes "\r\n", so a line's final "\r" belongs to its end.
    std::string CleanLine(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r')
        {
            line.remove_suffix(1);
        }
        return String(line, Encoding::Utf8).ToString(Encoding::Utf8);
    }
}

std::optional<std::string> ChatInputHistory::Up(std::string_view current)
{
    // With 3 entries and index_ 2 the test is 3 >= 3, so nothing is returned; with no entries it
    // is 0 >= 0, so the draft is never touched.
    if (index_ + 1 >= static_cast<std::ptrdiff_t>(entries_.size()))
    {
        return std::nullopt;
    }
    // Only the first step up saves the draft; later steps keep it.
    if (index_ == -1)
    {
        draft_ = std::string(current);
    }
    ++index_;
    return entries_[static_cast<std::size_t>(index_)];
}

std::optional<std::string> ChatInputHistory::Down()
{
    if (index_ == -1)
    {
        return std::nullopt;
    }
    if (index_ == 0)
    {
        index_ = -1;
        return std::exchange(draft_, std::string());
    }
    --index_;
    return entries_[static_cast<std::size_t>(index_)];
}

void ChatInputHistory::Push(std::string text)
{
    entries_.push_front(std::move(text));
    index_ = -1;
    draft_.clear();
}

void ChatInputHistory::Load(const std::filesystem::path& file)
{
    std::error_code statusError;
    // Only a missing file is skipped here; any other status failure falls through to the read,
    // which reports it.
    if (std::filesystem::status(file, statusError).type() == std::filesystem::file_type::not_found)
    {
        LOG_INFO("Chat recall file does not exist");
        return;
    }

    std::string content;
    try
    {
        content = host::files::ReadFileContent(file);
    }
    catch (const host::files::ReadError& error)
    {
        LOG_WARNING("Chat recall file {:?} can not be read ({}); the input history stays as it is", file.string(),
                    error.what());
        return;
    }

    std::string_view rest = content;
    // The limit counts lines already held, and push_back puts loaded lines after them, as older
    // ones; empty lines are skipped and not counted.
    while (!rest.empty() && entries_.size() < kLoadLimit)
    {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::string text = CleanLine(line);
        if (!text.empty())
        {
            entries_.push_back(std::move(text));
        }
    }
}

void ChatInputHistory::Save(const std::filesystem::path& file) const
{
    std::string content;
    for (const std::string& entry : entries_)
    {
        content += entry;
        content += '\n';
    }
    host::files::ReplaceFileContent(file, content);
}
