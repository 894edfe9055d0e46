#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/PerBuild.h"

#include <cstdint>
#include <string>
#include <string_view>

// SA:MP's chat window in the simulated samp.dll: the object pChatWindow
// points at (its mode, the object at 0x11E with a method table in the image,
// the field at 0x63B2), SA:MP's own chat functions at their addresses, the
// font size and SA:MP's handlers of "fontsize" and "timestamp". SA:MP calls
// its own functions through their addresses, so a hook on one sees the call
// and the body here runs only when nobody took it over.
namespace host::sim
{
    class FakeSampChat
    {
    public:
        static FakeSampChat& Instance();

        // Places the functions and the object's methods and creates the chat
        // window, which pChatWindow then points at.
        void Define(const samp::Module& module);

        // pChatWindow points at the chat window, or is null.
        void SetWindowExists(bool exists);
        // The chat window's mode: 0 off, 1 light, 2 full.
        void SetMode(std::int32_t mode);

        // SA:MP's part of the game's frame, inside the game's scene: with a
        // chat window, the function after which 0x63B2 is cleared, then the
        // chat's drawing.
        void DrawInFrame() const;

        // SA:MP adds a server's message (ANSI text) in `colour` to its chat,
        // as a client message from the server does.
        void AddServerMessage(const std::string& ansiText, std::uint32_t colour) const;

        // SA:MP adds one of its own messages (ANSI text) to its chat, as its
        // notices go: type 8, no prefix, colour 0xFF88AA62.
        void AddOwnMessage(const std::string& ansiText) const;

    private:
        void DefineEntryFunctions();
        void DefineDrawingFunctions();
        void DefineCommands();
        void DefineObjectMethods();
        void RequireLoaded() const;
        // The chat window pChatWindow points at now; 0 for none.
        GameAddress Window() const;
        // An entry through the add-entry function's address, when there is a
        // chat window.
        void AddEntry(std::int32_t type, std::string_view ansiText, std::uint32_t colour) const;

        samp::Module module_;
        GameAddress window_ = 0;
    };
}
