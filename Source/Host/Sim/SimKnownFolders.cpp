#include "Host/Public/KnownFolders.h"

#include "Host/Sim/World/Process.h"

namespace host::folders
{
    std::filesystem::path LocalAppData()
    {
        return sim::Process::Current().Config().localAppData;
    }

    std::filesystem::path Documents()
    {
        return sim::Process::Current().Config().documents;
    }
}
