#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace JSON
{
    // value.get<T>() for a whole-number T, except where the JSON library's
    // conversion has no defined result: a number with a fraction or an
    // exponent whose whole part T cannot hold (1e300 for a 32-bit field) is
    // refused with the library's own kind of error,
    //   "[json.exception.out_of_range.406] number overflow converting '1e+300'".
    // Every other value converts, or fails, exactly as get<T>() does.
    template <typename T>
    T WholeNumber(const nlohmann::json& value)
    {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "a whole number of at most 32 bits");
        if (value.is_number_float())
        {
            const double whole = std::trunc(value.get<double>());
            const bool fits = whole >= static_cast<double>(std::numeric_limits<T>::min()) &&
                              whole <= static_cast<double>(std::numeric_limits<T>::max());
            if (!fits)
            {
                throw nlohmann::json::out_of_range::create(406, "number overflow converting '" + value.dump() + "'",
                                                           &value);
            }
        }
        return value.get<T>();
    }
}
