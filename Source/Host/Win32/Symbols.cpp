#include "Host/Public/Symbols.h"

#include <windows.h>

#include <dbghelp.h>

namespace host::symbols
{
    // DbgHelp is not thread-safe; its only user is the crash report, which
    // takes no locks on its way to ending the process.
    std::string UndecorateTypeName(std::string_view decorated)
    {
        const std::string name(decorated);
        char buffer[1024] = {};
        if (UnDecorateSymbolName(name.c_str(), buffer, sizeof(buffer), UNDNAME_NO_ARGUMENTS) == 0)
        {
            return name;
        }
        return std::string(buffer);
    }
}
