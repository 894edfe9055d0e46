#pragma once

#include "Host/Public/GameAddress.h"
#include "Shared/Public/Singleton.h"

#include <cstdint>
#include <filesystem>

// Gives the game a user-files folder of its own, "Velmora User Files" below
// the Documents folder, so that this community's settings and player files
// do not mix with those of an ordinary installation. The folder is made once,
// with the game's settings file of the ordinary folder copied into it.
class UserFilesDirectoryPatcher
{
    friend class Singleton<UserFilesDirectoryPatcher>;

public:
    static constexpr const char* kFolderName = "Velmora User Files";
    static constexpr const char* kOrdinaryFolderName = "GTA San Andreas User Files";
    static constexpr const char* kSettingsFile = "gta_sa.set";
    // The game copies this many 32-bit words of the folder's text.
    static constexpr std::uint32_t kTextWords = 6;

    // The game's own folder becomes this one.
    void ApplyPatches();

    // The folder's text as the game reads it: "\" and the name, zero-filled.
    GameAddress FolderText() const noexcept
    {
        return text_;
    }

private:
    UserFilesDirectoryPatcher() = default;
    void Initialize();
    void Terminate() {}

    // Makes the folder the first time, with the ordinary folder's settings.
    static void PrepareFolder(const std::filesystem::path& documents);

    GameAddress text_ = 0;
};
