/*
 * Answers known-folder queries from the simulated process's configuration, or fails every one with
 * access denied when the configuration asks for it.
 */
#include "Host/Public/KnownFolders.h"

#include "Host/Sim/World/Process.h"

namespace host::folders
{
    namespace
    {
        // E_ACCESSDENIED, as the system words it.
        constexpr std::uint32_t kAccessDenied = 0x80070005;

        Folder Answer(const std::filesystem::path& path)
        {
            if (sim::Process::Current().Config().knownFoldersFail)
            {
                // On failure the path is empty and the code and message are set; on success the
                // code is 0 and the message is empty.
                return {{}, kAccessDenied, "Access is denied."};
            }
            return {path, 0, {}};
        }
    }

    Folder LocalAppData()
    {
        return Answer(sim::Process::Current().Config().localAppData);
    }

    Folder Documents()
    {
        return Answer(sim::Process::Current().Config().documents);
    }
}
