#pragma once

#include "Host/Public/Boundary.h"
#include "Host/Public/GameAddress.h"
#include "Host/Public/Hooks.h"

#include <functional>
#include <utility>

// A handler of the system at an instruction of the game process (the kit's
// register-level hook): it sees the eight general registers there and may
// change them; then the displaced instructions run and execution goes on
// after them. Installed for the life of the process. An exception the handler
// lets out is a crash (Host/Public/Boundary.h): the code around the hook point
// is foreign.
class RegisterHook
{
public:
    using Handler = std::function<void(host::hooks::Registers& registers)>;

    RegisterHook() = default;
    RegisterHook(const RegisterHook&) = delete;
    RegisterHook& operator=(const RegisterHook&) = delete;

    void SetHandler(Handler handler)
    {
        handler_ = std::move(handler);
    }

    // Hooks the instruction at `address`. Failures are silent; the result
    // tells whether the hook is in place.
    bool Install(GameAddress address)
    {
        if (!installed_)
        {
            installed_ = host::hooks::InstallRegisterHook(address, &RegisterHook::Entry, this).has_value();
        }
        return installed_;
    }

    bool IsInstalled() const noexcept
    {
        return installed_;
    }

private:
    static void Entry(void* context, host::hooks::Registers* registers)
    {
        host::boundary::Enter([&] {
            const auto* self = static_cast<const RegisterHook*>(context);
            if (self->handler_)
            {
                self->handler_(*registers);
            }
        });
    }

    Handler handler_;
    bool installed_ = false;
};
