#include "Client/Private/Crashes/CrashHandler.h"

#include "Client/Private/Crashes/CrashReport.h"

#include "Host/Public/System.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

#include <exception>
#include <string>

namespace
{
    constexpr std::u16string_view kCrashCaption = u"Краш! | Velmora";
    constexpr std::u32string_view kManualCrashText = U"Ваша игра крашнулась!\nПричина: ";
    constexpr std::u16string_view kExceptionCrashText = u"Ваша игра крашнулась!\nКраш вызван исключением. Подробности в логе";

    void LogCrashBanner()
    {
        for (int i = 0; i < 3; ++i)
        {
            LOG_CRITICAL(" ---==== Crash! ====--- ");
        }
    }
}

void CrashHandler::ManualCrash(std::string_view reason)
{
    LogCrashBanner();
    LOG_CRITICAL("Manual crash. Reason: {}", reason);
    const String text = String(kManualCrashText) + String(reason, Encoding::Utf8);
    host::system::MessageBox(text.ToWide(), kCrashCaption,
                             host::system::kMessageBoxOk | host::system::kMessageBoxIconError);
    host::system::ExitProcess(1);
}

void CrashHandler::ReportException(const host::seh::ExceptionPointers& pointers)
{
    LogCrashBanner();
    LOG_CRITICAL("Crash caused by an exception");
    std::string report;
    try
    {
        report = BuildCrashReport(pointers);
    }
    catch (const std::exception& e)
    {
        // Nothing may stop the player from being told and the process from
        // ending, not even a report that cannot be built.
        report = fmt::format("failed to build the crash report: {}\n", e.what());
    }
    LOG_CRITICAL("{}", report);
    host::system::MessageBox(kExceptionCrashText, kCrashCaption,
                             host::system::kMessageBoxOk | host::system::kMessageBoxIconError);
    host::system::ExitProcess(1);
}
