#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameFunction.h"
#include "Host/Public/PerBuild.h"
#include "Host/Public/SampDescriptors.h"

#include <string>

// SA:MP's input in the simulated samp.dll: its window procedure, which hands
// each message to the command window's dialog through a call site in the
// image and keys to the key handler; the command window (pCmdWindow) with its
// dialog and edit box, its open, close and send functions. SA:MP calls its
// own functions through their addresses, so a hook on one sees the call.
namespace host::sim
{
    class FakeSampInput
    {
    public:
        using WindowProcedureSig = decltype(samp::functions::kWindowProcedure)::Sig;

        static FakeSampInput& Instance();

        // Places the functions, lays out the message call site and creates
        // the command window, which pCmdWindow then points at.
        void Define(const samp::Module& module);

        // The chat input is open, or closed, as SA:MP's open and close
        // functions leave it (without calling them).
        void SetInputOpen(bool open) const;

        // SA:MP's window procedure.
        host::GameFunction<WindowProcedureSig> WindowProcedure() const;

    private:
        void DefineCommandWindow();
        void DefineWindowProcedure();
        void DefineKeyHandler();
        // The command window's input and its dialog are shown or hidden.
        void ShowInput(GameAddress cmdWindow, bool open) const;
        bool InputOpen() const;

        samp::Module module_;
        GameAddress cmdWindow_ = 0;
        // What the command window's edit box holds (ANSI).
        std::string editBoxText_;
    };
}
