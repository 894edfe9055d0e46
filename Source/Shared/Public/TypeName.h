/*
 * Builds, at compile time, one name string per type by cutting the type out of the compiler's
 * function signature and putting the keyword from TypeKeyword in front of it. TypeNameStorage
 * keeps the joined text in a static array, and TypeName returns a view of that array, so the view
 * stays valid for the whole program.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// Type names for messages, fixed at build time: the word "class" or "struct",
// a space and the qualified name, e.g. "class EventsManager" or
// "struct events::game::update".
//
// Types are "class" unless declared with VLM_STRUCT_TYPE_NAME.

template <typename T>
struct TypeKeyword
{
    static constexpr std::string_view value = "class";
};

// Expand at namespace scope, before TypeKeyword of that type is first used; a specialization
// declared after that use does not apply there.
#define VLM_STRUCT_TYPE_NAME(...)                                                                  \
    template <>                                                                                    \
    struct TypeKeyword<__VA_ARGS__>                                                                \
    {                                                                                              \
        static constexpr std::string_view value = "struct";                                        \
    }

namespace detail
{
    template <typename T>
    constexpr std::string_view QualifiedTypeName()
    {
        // "... [with T = events::game::update; std::string_view = ...]"
        constexpr std::string_view pretty = __PRETTY_FUNCTION__;
        constexpr std::string_view marker = "T = ";
        // GCC writes "[with T = events::game::update; ...]" and the name ends at ';'; Clang writes
        // "[T = events::game::update]" and it ends at ']'. Either way the slice is
        // "events::game::update".
        constexpr std::size_t begin = pretty.find(marker) + marker.size();
        constexpr std::size_t end = pretty.find_first_of(";]", begin);
        return pretty.substr(begin, end - begin);
    }

    template <typename T>
    struct TypeNameStorage
    {
        static constexpr std::string_view keyword = TypeKeyword<T>::value;
        static constexpr std::string_view name = QualifiedTypeName<T>();

        static constexpr auto Build()
        {
            // Sized exactly, with no terminating zero: "class EventsManager" takes 5 + 1 + 13 = 19
            // chars, so the returned view is not zero-terminated.
            std::array<char, keyword.size() + 1 + name.size()> text{};
            std::size_t at = 0;
            for (char c : keyword)
            {
                text[at++] = c;
            }
            text[at++] = ' ';
            for (char c : name)
            {
                text[at++] = c;
            }
            return text;
        }

        static constexpr auto text = Build();
    };
}

template <typename T>
constexpr std::string_view TypeName()
{
    return {detail::TypeNameStorage<T>::text.data(), detail::TypeNameStorage<T>::text.size()};
}
