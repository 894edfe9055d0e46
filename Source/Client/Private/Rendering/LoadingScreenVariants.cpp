/*
 * Chooses the loading-screen asset from the parsed configuration. Applies checks each variant's
 * shape and its months, and MatchMonths tests the month against each element.
 * ChooseLoadingScreenAsset requires the fallback and returns the first variant that applies.
 */
#include "Client/Private/Rendering/LoadingScreenVariants.h"

#include "Shared/Public/Logger.h"

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace
{
    enum class MonthsMatch
    {
        Yes,
        No,
        Invalid,
    };

    // A number as a 32-bit integer, floating-point values truncated toward
    // zero. A value no 32-bit integer holds is no month.
    std::optional<std::int32_t> ToMonth(const nlohmann::json& number)
    {
        if (number.is_number_float())
        {
            const double value = number.get<double>();
            // The bounds keep the truncation defined. 2147483647.9 becomes 2147483647,
            // 2147483648.0 gives no month, and NaN fails both comparisons.
            if (!(value > -2147483649.0 && value < 2147483648.0))
            {
                return std::nullopt;
            }
            return static_cast<std::int32_t>(value);
        }
        // Integer JSON values go through the library's conversion to a 32-bit integer.
        return number.get<std::int32_t>();
    }

    // Whether the "months" array holds `month`; elements are looked at until
    // one matches, so a bad element after a match does not count.
    MonthsMatch MatchMonths(const std::string& name, const nlohmann::json& months, int month)
    {
        for (std::size_t i = 0; i < months.size(); ++i)
        {
            const nlohmann::json& element = months[i];
            if (!element.is_number())
            {
                LOG_WARNING("Variant {} is invalid: months[{}] is not a number", name, i);
                return MonthsMatch::Invalid;
            }
            // An empty optional never equals a month. A float such as 1.9 truncates to 1 and
            // matches February.
            if (ToMonth(element) == month)
            {
                return MonthsMatch::Yes;
            }
        }
        return MonthsMatch::No;
    }

    bool Applies(const std::string& name, const nlohmann::json& variant, int month)
    {
        LOG_TRACE("[LoadingScreen] Checking variant {:?}", name);
        if (!variant.is_object())
        {
            LOG_WARNING("Variant {} is invalid: not an object", name);
            return false;
        }
        // The asset is checked before the months, so a variant without a string asset never
        // applies, whatever its months.
        if (!variant.contains("asset") || !variant["asset"].is_string())
        {
            LOG_WARNING("Variant {} is invalid: does not have an asset", name);
            return false;
        }
        if (!variant.contains("months"))
        {
            return true;
        }
        const nlohmann::json& months = variant["months"];
        if (!months.is_array())
        {
            LOG_WARNING("Variant {} is invalid: months is not an array", name);
            return false;
        }
        // An "Invalid" result and a plain "No" both reject the variant; only "Invalid" was logged.
        return MatchMonths(name, months, month) == MonthsMatch::Yes;
    }
}

std::string ChooseLoadingScreenAsset(const nlohmann::json& root, int month)
{
    // This is checked before any variant, so a configuration without a fallback throws even when a
    // variant would have applied.
    if (!root.is_object() || !root.contains("fallback_asset") || !root["fallback_asset"].is_string())
    {
        throw std::runtime_error("Loading screens config does not have fallback asset (fallback_asset)");
    }

    if (!root.contains("variants") || !root["variants"].is_object())
    {
        LOG_WARNING("Loading screens config does not have any variants!");
    }
    else
    {
        // nlohmann's objects keep their keys in ascending byte order.
        for (const auto& [name, variant] : root["variants"].items())
        {
            // The loop returns the first match, so with variants "a" and "b" both applying to
            // March, "a" is chosen.
            if (Applies(name, variant, month))
            {
                LOG_INFO("Found valid loading screen variant: {:?}", name);
                return variant["asset"].get<std::string>();
            }
        }
    }
    LOG_INFO("No applicable loading screen found, using fallback...");
    return root["fallback_asset"].get<std::string>();
}
