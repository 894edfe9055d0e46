#pragma once

#include <cctype>
#include <cstddef>
#include <string>

// A GoogleTest parameter name from a case's description: letters and digits
// only, prefixed by the case's index to keep names unique.
inline std::string TestName(std::size_t index, const char* text)
{
    std::string name = std::to_string(index) + "_";
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (std::isalnum(static_cast<unsigned char>(*c)))
        {
            name += *c;
        }
    }
    return name;
}
