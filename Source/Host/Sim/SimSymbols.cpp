#include "Host/Public/Symbols.h"

#include <algorithm>
#include <vector>

namespace host::symbols
{
    namespace
    {
        bool IsNameCharacter(char c)
        {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
        }

        // "Name@Inner@Outer@@": the name first, then its enclosing scopes from
        // the innermost out. Empty when the text is not such a plain name
        // (templates, back references, anonymous namespaces...).
        std::vector<std::string_view> ParseQualifiedName(std::string_view text)
        {
            std::vector<std::string_view> parts;
            while (!text.empty() && text.front() != '@')
            {
                const std::size_t end = text.find('@');
                if (end == std::string_view::npos)
                {
                    return {};
                }
                const std::string_view part = text.substr(0, end);
                if ((part.front() >= '0' && part.front() <= '9') ||
                    !std::all_of(part.begin(), part.end(), IsNameCharacter))
                {
                    return {};
                }
                parts.push_back(part);
                text.remove_prefix(end + 1);
            }
            if (parts.empty() || text != "@")
            {
                return {};
            }
            return parts;
        }
    }

    // What UnDecorateSymbolName makes of the type descriptor names of classes
    // and structures; anything else comes back as it is.
    std::string UndecorateTypeName(std::string_view decorated)
    {
        std::string_view keyword;
        if (decorated.starts_with("?AV"))
        {
            keyword = "class ";
        }
        else if (decorated.starts_with("?AU"))
        {
            keyword = "struct ";
        }
        else
        {
            return std::string(decorated);
        }
        const std::vector<std::string_view> parts = ParseQualifiedName(decorated.substr(3));
        if (parts.empty())
        {
            return std::string(decorated);
        }
        std::string result(keyword);
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        {
            if (part != parts.rbegin())
            {
                result += "::";
            }
            result += *part;
        }
        return result;
    }
}
