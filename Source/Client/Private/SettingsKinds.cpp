/*
 * Each settings kind gets its three steps here: Accepts checks a member's JSON type, Take moves an
 * accepted member into its field, and Write turns a field back into JSON. Scalar's steps are
 * templates, defined here and instantiated for the three aliased types.
 */
#include "Client/Private/SettingsKinds.h"

#include "Shared/Public/Logger.h"

#include <nlohmann/json.hpp>

namespace settings_kinds
{
    template <typename T>
    bool Scalar<T>::Accepts(const nlohmann::json& value)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            return value.is_boolean();
        }
        else if constexpr (std::is_integral_v<T>)
        {
            // is_number_integer holds for signed and unsigned JSON integers alike, while
            // is_number_float below holds for neither, so 1 is an integer but not a float.
            return value.is_number_integer();
        }
        else
        {
            return value.is_number_float();
        }
    }

    template <typename T>
    void Scalar<T>::Take(std::string_view, const nlohmann::json& value, Type& field)
    {
        field = value.get<T>();
    }

    template <typename T>
    nlohmann::json Scalar<T>::Write(Type value)
    {
        if constexpr (std::is_floating_point_v<T>)
        {
            return static_cast<double>(value);
        }
        else
        {
            return value;
        }
    }

    // These match the extern template declarations in the header, so other files use these
    // definitions instead of instantiating their own.
    template struct Scalar<bool>;
    template struct Scalar<std::int32_t>;
    template struct Scalar<float>;

    bool VolumesByName::Accepts(const nlohmann::json& value)
    {
        return value.is_object();
    }

    void VolumesByName::Take(std::string_view key, const nlohmann::json& value, Type& field)
    {
        // Members are added to what the field already holds, and a name seen again overwrites its
        // volume. An integer such as 1 fails Float::Accepts. The range test runs on the double
        // before narrowing, so 2.0 is kept.
        for (const auto& [name, volume] : value.items())
        {
            if (!Float::Accepts(volume))
            {
                LOG_WARNING("{}[{:?}] in settings file is not a float", key, name);
            }
            else if (const double number = volume.get<double>(); number < 0.0 || number > 2.0)
            {
                LOG_WARNING("{}[{:?}] in settings file must be in range: [0.0f, 2.0f]", key, name);
            }
            else
            {
                field[name] = static_cast<float>(number);
            }
        }
    }

    nlohmann::json VolumesByName::Write(const Type& value)
    {
        nlohmann::json volumes = nlohmann::json::object();
        for (const auto& [name, volume] : value)
        {
            volumes[name] = Float::Write(volume);
        }
        return volumes;
    }

    bool NameSet::Accepts(const nlohmann::json& value)
    {
        return value.is_array();
    }

    void NameSet::Take(std::string_view key, const nlohmann::json& value, Type& field)
    {
        for (std::size_t i = 0; i < value.size(); ++i)
        {
            if (value[i].is_string())
            {
                field.insert(value[i].get<std::string>());
            }
            else
            {
                LOG_WARNING("{}[{}] in settings file is not a string", key, i);
            }
        }
    }

    nlohmann::json NameSet::Write(const Type& value)
    {
        // A std::set iterates in sorted order, so the array comes out sorted with no repeats;
        // Take's insert has already dropped repeated names.
        return nlohmann::json(value);
    }
}
