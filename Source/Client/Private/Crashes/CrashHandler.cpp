/*
 * Implements the crash paths. Every public entry first marks the thread as on a fatal path, then
 * logs through LogSafely, shows a modal error box and exits with code 1. Exception paths log a
 * report from BuildCrashReport, and a caught C++ exception is first described as a Microsoft-style
 * record. CatchEscapes routes boundary escapes to ReportCaughtException and std::terminate to
 * OnTerminate.
 */
#include "Client/Private/Crashes/CrashHandler.h"

#include "Client/Private/Crashes/CaughtException.h"
#include "Client/Private/Crashes/CrashLog.h"
#include "Client/Private/Crashes/CrashReport.h"

#include "Host/Public/Boundary.h"
#include "Host/Public/System.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

#include <exception>
#include <string>

namespace
{
    constexpr std::u16string_view kCrashCaption = u"Краш! | Velmora";
    constexpr std::u16string_view kManualCrashPrefix = u"Ваша игра крашнулась!\nПричина: ";
    constexpr std::u16string_view kExceptionCrashText = u"Ваша игра крашнулась!\nКраш вызван исключением. Подробности в логе";

    // Whether this thread is on a fatal path already. A second one started
    // from inside the first (the crash path itself crashed) ends the process
    // at once, so that a broken crash path cannot loop or hang.
    thread_local bool onFatalPath = false;

    void EnterFatalPath()
    {
        if (onFatalPath)
        {
            host::system::TerminateProcess(1);
        }
        onFatalPath = true;
    }

    void LogCrashBanner()
    {
        for (int i = 0; i < 3; ++i)
        {
            LogSafely([] { LOG_CRITICAL(" ---==== Crash! ====--- "); });
        }
    }

    // Failing to show the box is swallowed so the caller still reaches its exit.
    void ShowCrashDialog(std::u16string_view text) noexcept
    {
        try
        {
            host::system::MessageBox(text, kCrashCaption,
                                     host::system::kMessageBoxOk | host::system::kMessageBoxIconError);
        }
        catch (...)
        {
        }
    }

    // The prefix alone when nothing can be allocated for the reason.
    std::u16string ManualCrashText(std::string_view reason) noexcept
    {
        // Conversion or allocation may throw. The next attempt drops only the reason, and the last
        // one returns an empty text.
        try
        {
            return std::u16string(kManualCrashPrefix) + String(reason, Encoding::Utf8).ToWide();
        }
        catch (...)
        {
        }
        try
        {
            return std::u16string(kManualCrashPrefix);
        }
        catch (...)
        {
            return {};
        }
    }

    // Building the report reads a possibly corrupted process and formats text. Any std::exception
    // becomes a one-line note with its message, and anything else, or a failing note, yields an
    // empty report.
    std::string BuildReportSafely(const host::seh::ExceptionPointers& pointers) noexcept
    {
        try
        {
            return BuildCrashReport(pointers);
        }
        catch (const std::exception& e)
        {
            try
            {
                return fmt::format("failed to build the crash report: {}\n", e.what());
            }
            catch (...)
            {
            }
        }
        catch (...)
        {
        }
        return {};
    }

    [[noreturn]] void WriteExceptionReport(const host::seh::ExceptionPointers& pointers)
    {
        // The log is written before the modal box, which blocks until dismissed, so the report is
        // recorded even if the box is never closed.
        LogCrashBanner();
        LogSafely([] { LOG_CRITICAL("Crash caused by an exception"); });
        const std::string report = BuildReportSafely(pointers);
        LogSafely([&] { LOG_CRITICAL("{}", report); });
        ShowCrashDialog(kExceptionCrashText);
        host::system::ExitProcess(1);
    }

    [[noreturn]] void OnTerminate()
    {
        // An active exception is handed to the boundary's escape path, whose handler CatchEscapes
        // sets to ReportCaughtException.
        if (std::current_exception())
        {
            host::boundary::Escape();
        }
        CrashHandler::ManualCrash("Terminate called without an exception");
    }
}

void CrashHandler::CatchEscapes()
{
    // A static function pointer is used so that escapes are caught even before the singleton
    // exists.
    host::boundary::SetEscapeHandler(&CrashHandler::ReportCaughtException);
    std::set_terminate(&OnTerminate);
}

void CrashHandler::ManualCrash(std::string_view reason)
{
    // Marking the path comes before any logging or dialog, so a crash inside them terminates at
    // once instead of re-entering this path.
    EnterFatalPath();
    LogCrashBanner();
    LogSafely([&] { LOG_CRITICAL("Manual crash. Reason: {}", reason); });
    ShowCrashDialog(ManualCrashText(reason));
    host::system::ExitProcess(1);
}

void CrashHandler::ReportException(const host::seh::ExceptionPointers& pointers)
{
    EnterFatalPath();
    WriteExceptionReport(pointers);
}

void CrashHandler::ReportCaughtException(const host::seh::Context& where)
{
    EnterFatalPath();
    // DescribeCaughtException runs after EnterFatalPath, so a fatal error while describing the
    // exception also ends the process at once.
    WriteExceptionReport(DescribeCaughtException(where));
}
