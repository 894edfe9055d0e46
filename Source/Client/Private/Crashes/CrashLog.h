#pragma once

// Runs one log step of a crash path. A crash path must reach its message box
// and its exit whatever logging does: a full disk, a logger that is not (or no
// longer) there, or a text that cannot be formatted only costs that line.
//
//     LogSafely([&] { LOG_CRITICAL("Manual crash. Reason: {}", reason); });
template <typename LogStep>
void LogSafely(LogStep&& step) noexcept
{
    try
    {
        step();
    }
    catch (...)
    {
    }
}
