/*
 * Implements SystemException, whose message is formatted once in the constructor so that what()
 * only returns the stored buffer. RunTranslatingFaults has the fault translator throw one for each
 * fault in body.
 */
#include "Client/Private/Crashes/SystemException.h"

#include "Host/Public/ExceptionHandling.h"
#include "Shared/Public/GameAddressFormat.h"

#include <fmt/format.h>

SystemException::SystemException(std::uint32_t code, GameAddress address)
    : code_(code), message_(fmt::format("System exception {:#08x} at {}", code, AsPointer(address)))
{
}

const char* SystemException::what() const noexcept
{
    return message_.c_str();
}

void RunTranslatingFaults(const std::function<void()>& body)
{
    host::seh::RunTranslated(body, [](const host::seh::ExceptionPointers& pointers) {
        throw SystemException(pointers.record.code, pointers.record.address);
    });
}
