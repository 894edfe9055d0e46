#pragma once

#include "Host/Public/Exceptions.h"
#include "Host/Public/GameDescriptors.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/Singleton.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

// Turns fatal conditions into a report in the log and a message box for the
// player, then ends the process with exit code 1. It also hooks the game's
// WinMain, where the game thread is named and the game's entry is announced.
class CrashHandler
{
    friend class Singleton<CrashHandler>;

public:
    // An unrecoverable error found by the system itself. `reason` is UTF-8.
    [[noreturn]] static void ManualCrash(std::string_view reason);

    // A structured exception nobody handled: logs its crash report, tells the
    // player and ends the process.
    [[noreturn]] static void ReportException(const host::seh::ExceptionPointers& pointers);

    // A C++ exception of the system that reached a boundary to foreign code
    // (the one being handled): reported as the Microsoft runtime would have
    // raised it, at `where`, then the process ends.
    [[noreturn]] static void ReportCaughtException(const host::seh::Context& where);

    // Makes every C++ exception that escapes the system a crash: the one that
    // reaches a boundary to foreign code, and the one that ends in
    // std::terminate (a terminate without an exception is a manual crash).
    // Works before the singleton exists; start-up calls it first.
    static void CatchEscapes();

private:
    using WinMainHook = FunctionHook<decltype(game::functions::kWinMain)::Sig>;

    CrashHandler() : winMainHook_(game::functions::kWinMain) {}
    void Initialize();
    void Terminate();

    int OnWinMain(WinMainHook::Original original, GameAddress instance, GameAddress previous,
                  GameAddress commandLine, int show);

    WinMainHook winMainHook_;
    std::optional<std::uintptr_t> previousFilter_;
    std::thread::id gameThread_;
};
