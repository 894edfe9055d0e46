/*
 * Builds an exception record in the Microsoft runtime's shape for the C++ exception currently
 * being handled. DescribeCaughtException asks the GNU runtime for the current type.
 * CatchableTypeNames walks that type's RTTI and its public bases, and DescriptorName turns each
 * into a decorated or readable name. CurrentWhat rethrows to read the message, and
 * msvc::LayOutThrow lays out the throw information whose parameters replace the record's defaults.
 */
#include "Client/Private/Crashes/CaughtException.h"

#include "Shared/Public/MsvcThrow.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

namespace
{
    // The runtime marks the record of a thrown object as not continuable.
    constexpr std::uint32_t kNoncontinuable = 1;

    std::string Demangle(const std::type_info& type)
    {
        std::string_view mangled = type.name();
        // Types local to one translation unit carry a leading '*'.
        if (mangled.starts_with('*'))
        {
            mangled.remove_prefix(1);
        }
        const std::string name(mangled);
        int status = 0;
        // __cxa_demangle returns a malloc'ed buffer, so the unique_ptr frees it with std::free on
        // every return path.
        const std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
        // On any failure (nonzero status or a null result) the raw mangled name is returned, so a
        // name is always produced.
        return status == 0 && demangled ? std::string(demangled.get()) : name;
    }

    // The GNU runtime's inline namespace and tags of its newer ABI, which
    // names of the Microsoft runtime do not have.
    std::string WithoutAbiTags(std::string name)
    {
        // The search restarts at the same index because erase shifts the rest left, e.g.
        // "std::__cxx11::basic_string" becomes "std::basic_string".
        for (std::size_t at = name.find("__cxx11::"); at != std::string::npos; at = name.find("__cxx11::", at))
        {
            name.erase(at, std::string_view("__cxx11::").size());
        }
        for (std::size_t at = name.find("[abi:"); at != std::string::npos; at = name.find("[abi:", at))
        {
            // A tag with no closing ']' stops the scan and leaves the rest of the name untouched.
            const std::size_t end = name.find(']', at);
            if (end == std::string::npos)
            {
                break;
            }
            name.erase(at, end + 1 - at);
        }
        return name;
    }

    bool IsIdentifier(std::string_view text)
    {
        // Rejects any part with template or scope punctuation, e.g. "vector<int>" fails on '<' and
        // "(anonymous namespace)" fails on '('; a leading digit is also rejected.
        return !text.empty() && !(text.front() >= '0' && text.front() <= '9') &&
               std::all_of(text.begin(), text.end(), [](char c) {
                   return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
               });
    }

    // "a::b::C" as ".?AVC@b@a@@"; nothing when the name is not a plain
    // qualified name (templates, anonymous namespaces, local classes).
    std::string DecorateClassName(std::string_view name)
    {
        std::vector<std::string_view> scopes;
        for (;;)
        {
            const std::size_t separator = name.find("::");
            const std::string_view part = name.substr(0, separator);
            if (!IsIdentifier(part))
            {
                return {};
            }
            scopes.push_back(part);
            if (separator == std::string_view::npos)
            {
                break;
            }
            // Skips the two characters of "::"; an empty part, such as one from a leading or
            // doubled "::", fails IsIdentifier on the next pass.
            name.remove_prefix(separator + 2);
        }
        std::string decorated = ".?AV";
        // Scopes were collected outermost first and are written innermost first, each ended by
        // '@', with one more '@' closing the list.
        for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
        {
            decorated.append(*scope).append("@");
        }
        return decorated + "@";
    }

    bool IsClass(const std::type_info& type)
    {
        // Class types have RTTI objects derived from __class_type_info, while fundamental and
        // pointer types do not, so only classes get a decorated name.
        return dynamic_cast<const abi::__class_type_info*>(&type) != nullptr;
    }

    std::string DescriptorName(const std::type_info& type)
    {
        const std::string name = WithoutAbiTags(Demangle(type));
        if (!IsClass(type))
        {
            return name;
        }
        const std::string decorated = DecorateClassName(name);
        return decorated.empty() ? "class " + name : decorated;
    }

    void CollectPublicBases(const std::type_info& type, std::vector<const std::type_info*>& types)
    {
        // The equality check keeps a base reached twice (a diamond) to one entry, and it also ends
        // the recursion there.
        if (std::any_of(types.begin(), types.end(), [&](const std::type_info* seen) { return *seen == type; }))
        {
            return;
        }
        types.push_back(&type);
        // A class with one public non-virtual base uses __si_class_type_info, and any other class
        // with bases uses __vmi_class_type_info. A class with no bases is neither, which ends the
        // recursion.
        if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type))
        {
            CollectPublicBases(*single->__base_type, types);
        }
        else if (const auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type))
        {
            for (unsigned int i = 0; i < multiple->__base_count; ++i)
            {
                const abi::__base_class_type_info& base = multiple->__base_info[i];
                // Non-public bases are skipped along with everything above them, because a handler
                // cannot catch the object as one of them.
                if (base.__is_public_p())
                {
                    CollectPublicBases(*base.__base_type, types);
                }
            }
        }
    }

    // what() of the exception being handled, when it is an std::exception.
    std::string CurrentWhat()
    {
        try
        {
            // Rethrowing requires an exception to be active; DescribeCaughtException checks the
            // current type before it calls this.
            throw;
        }
        catch (const std::exception& exception)
        {
            return exception.what();
        }
        catch (...)
        {
            return {};
        }
    }
}

std::vector<std::string> CatchableTypeNames(const std::type_info& type)
{
    std::vector<const std::type_info*> types;
    CollectPublicBases(type, types);
    std::vector<std::string> names;
    for (const std::type_info* each : types)
    {
        names.push_back(DescriptorName(*each));
    }
    return names;
}

host::seh::ExceptionPointers DescribeCaughtException(const host::seh::Context& where)
{
    // The defaults are a thrown-object record whose object and throw-information parameters are
    // zero. This is what the report gets when no exception is active or no memory is left.
    host::seh::ExceptionPointers pointers{{host::seh::kMsvcCppException, kNoncontinuable, where.eip,
                                           {msvc::kThrowMagic, 0, 0}},
                                          where};
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr)
    {
        return pointers;
    }
    try
    {
        const msvc::ThrownObject thrown = msvc::LayOutThrow({CatchableTypeNames(*type), CurrentWhat(), {}});
        pointers.record.parameters = thrown.Parameters();
    }
    catch (...)
    {
        // No memory for the throw information: the report says it cannot
        // read it, and goes on.
    }
    return pointers;
}
