/*
 * Gives the game a user-files folder of its own below the user's Documents folder and points the
 * game's folder text at it. Initialize builds a 24-byte zero-filled copy of "\" and the folder
 * name in memory the game can read, then makes the folder on disk. ApplyPatches writes that text's
 * address and its length in 32-bit words into the game's code. Initialize must run first: until
 * then text_ is 0, and that is the address ApplyPatches would write.
 */
#include "Client/Private/Patches/UserFilesDirectoryPatcher.h"

#include "Client/Private/Paths.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/MemoryPatch.h"

#include <array>
#include <cstring>
#include <string>

void UserFilesDirectoryPatcher::Initialize()
{
    // Six words make 24 bytes. "\" and the 18-character name take 19, so the 5 zero bytes after
    // them include the terminator the game copies with the text.
    std::array<char, kTextWords * 4> text{};
    const std::string folder = std::string("\\") + kFolderName;
    static_assert(sizeof("\\Velmora User Files") <= kTextWords * 4);
    std::memcpy(text.data(), folder.data(), folder.size());
    // The text is kept in allocated read-write memory at a fixed address, because the game reads
    // it from there after ApplyPatches.
    text_ = host::memory::Allocate(text.size(), host::memory::kReadWrite);
    host::memory::WriteBytes(text_, text.data(), text.size());

    PrepareFolder(Paths::GetDocumentsDirectory());
}

void UserFilesDirectoryPatcher::PrepareFolder(const std::filesystem::path& documents)
{
    try
    {
        const std::filesystem::path target = documents / kFolderName;
        if (std::filesystem::exists(target))
        {
            // An existing folder is left as it is, so the settings are copied only on the run that
            // makes the folder.
            return;
        }
        std::filesystem::create_directories(target);
        const std::filesystem::path source = documents / kOrdinaryFolderName / kSettingsFile;
        if (std::filesystem::exists(source))
        {
            // skip_existing keeps a settings file already in the new folder rather than
            // overwriting it.
            std::filesystem::copy_file(source, target / kSettingsFile, std::filesystem::copy_options::skip_existing);
        }
    }
    catch (const std::filesystem::filesystem_error& error)
    {
        // Only filesystem errors are caught. A failure leaves the game running, possibly with the
        // folder made but no settings copied.
        LOG_ERROR("Failed to copy original game settings to a new user files directory: {}", error.what());
    }
}

void UserFilesDirectoryPatcher::ApplyPatches()
{
    patch::Write<std::uint32_t>(game::operands::kUserFilesFolderWords, kTextWords);
    patch::WriteAddress(game::operands::kUserFilesFolderText, text_);
}
