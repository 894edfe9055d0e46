/*
 * Writes, into the simulated game's and samp.dll's images, the machine code and operands found at
 * the places the patches manager rewrites, so that each patch has actual bytes to change.
 * LayOutGamePatchSites fills the game's sites: the operands of the streaming-file table, the
 * folder-text copy, a jump, the audio routines and single instructions. LayOutSampPatchSites does
 * the same for samp.dll, choosing per-build offsets and bytes from the module's build.
 * UserFilesFolderText reads the folder text back through the same two operands the copy
 * instruction holds, so it reflects whatever a patch has put there.
 */
#include "Host/Sim/World/FakePatchSites.h"

#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Public/PatchSites.h"
#include "Host/Sim/World/CallSites.h"

#include <array>
#include <cstring>
#include <span>
#include <vector>

namespace host::sim
{
    namespace
    {
        namespace game_sites = game::patch_sites;
        namespace streaming = game_sites::streaming_files;
        namespace samp_sites = samp::patch_sites;

        constexpr const char* kOrdinaryUserFiles = "\\GTA San Andreas User Files";

        // Every listed operand gets the same value; an empty span writes nothing.
        void WriteOperands(std::span<const GameAddress> operands, GameAddress value)
        {
            for (const GameAddress operand : operands)
            {
                WriteCodeWord(operand, value);
            }
        }

        // Instructions of the length of a run, as a compiler leaves them:
        // calls through an import, short conditional jumps, and pushes.
        std::vector<std::uint8_t> RunBytes(std::uint32_t length)
        {
            // Fills greedily with 6-byte instructions, then 2-byte ones, then 1-byte ones, so any
            // length is matched exactly. For example, 9 gives one 6-byte, one 2-byte and one
            // 1-byte instruction; 5 gives two 2-byte instructions and one 1-byte; 0 gives an empty
            // vector.
            std::vector<std::uint8_t> bytes;
            while (bytes.size() + 6 <= length)
            {
                bytes.insert(bytes.end(), {0xFF, 0x15, 0xC4, 0x81, 0x85, 0x00});
            }
            while (bytes.size() + 2 <= length)
            {
                bytes.insert(bytes.end(), {0x74, 0x0C});
            }
            while (bytes.size() < length)
            {
                bytes.push_back(0x50);
            }
            return bytes;
        }
    }

    void LayOutGamePatchSites()
    {
        // The table's end is its start plus entry count times entry size; both the end operand and
        // the handle just past the end derive from it.
        const std::uint32_t tableSize = streaming::kGameEntries * streaming::kEntrySize;
        WriteOperands(streaming::kTableStart, streaming::kGameTable);
        WriteOperands(streaming::kEntryFlag, streaming::kGameTable + streaming::kFlagOffset);
        WriteOperands(streaming::kEntryHandle, streaming::kGameTable + streaming::kHandleOffset);
        WriteOperands(streaming::kTableEnd, streaming::kGameTable + tableSize);
        WriteOperands(streaming::kHandlePastEnd, streaming::kGameTable + tableSize + streaming::kHandleOffset);

        // mov ecx, 7; mov esi, offset "\GTA San Andreas User Files"
        const GameAddress text = memory::AllocateText(kOrdinaryUserFiles);
        // Ten bytes: a 5-byte instruction whose 4-byte immediate (the word count 7) starts at byte
        // 1, then a 1-byte opcode followed by the text's address in bytes 6 to 9.
        std::array<std::uint8_t, 10> copy{0xB9, 7, 0, 0, 0, 0xBE};
        std::memcpy(copy.data() + 6, &text, sizeof(text));
        // Written one byte before kUserFilesFolderWords, so the count 7 lands exactly on that
        // operand, which UserFilesFolderText reads back.
        WriteCode(game::operands::kUserFilesFolderWords - 1, copy);

        // je short: the window is made one way or the other.
        WriteCode(game_sites::kWindowShortJump, std::array<std::uint8_t, 2>{0x74, 0x19});
        // push esi: the first byte of each routine.
        for (const GameAddress routine : game_sites::kAudioRoutines)
        {
            // Each routine starts with the same one-byte instruction; the audio call targets the
            // first routine.
            WriteCode(routine, std::array<std::uint8_t, 1>{0x56});
        }
        WriteRelativeCall(game_sites::kAudioCall, game_sites::kAudioRoutines[0]);
        // test ecx, ecx; jz short.
        WriteCode(game_sites::kEcxAtLeastOne, std::array<std::uint8_t, 4>{0x85, 0xC9, 0x74, 0x2E});
        // mov eax, 400h
        WriteCode(game_sites::kLoadEax, std::array<std::uint8_t, 5>{0xB8, 0x00, 0x04, 0x00, 0x00});
    }

    void LayOutSampPatchSites(const samp::Module& module)
    {
        // push ebp: the routine's first byte.
        WriteCode(samp_sites::kIdleRoutine.Resolve(module), std::array<std::uint8_t, 1>{0x55});
        // jz short: SA:MP opens its audio archive when the check passes.
        WriteCode(samp_sites::kAudioArchive.Resolve(module).address, std::array<std::uint8_t, 2>{0x74, 0x23});
        // Both run tables are laid out the same way: each run's offset is picked by the module's
        // build and filled to its exact length.
        for (const auto& runs : {std::span(samp_sites::kAudioArchiveRuns), std::span(samp_sites::kAudioCallRuns)})
        {
            for (const samp_sites::NopRun& run : runs)
            {
                WriteCode(module.base + run.offsets[module.build], RunBytes(run.length));
            }
        }
        // The two builds differ here: build 0 gets one byte at one offset, every other build four
        // bytes at another.
        if (module.build == 0)
        {
            // lea ecx, ...
            WriteCode(module.base + samp_sites::kBuild0Byte, std::array<std::uint8_t, 1>{0x8D});
        }
        else
        {
            WriteCode(module.base + samp_sites::kBuild1Bytes, std::array<std::uint8_t, 4>{0x14, 0xFF, 0x51, 0x4C});
        }
    }

    std::string UserFilesFolderText()
    {
        // With the laid-out count of 7, this reads 28 bytes, enough for the 27 characters of the
        // ordinary folder text plus one more.
        const auto words = memory::Read<std::uint32_t>(game::operands::kUserFilesFolderWords);
        const auto source = memory::Read<GameAddress>(game::operands::kUserFilesFolderText);
        std::string text(std::size_t{words} * 4, '\0');
        memory::ReadBytes(source, text.data(), text.size());
        // Cut at the first zero byte; without one, all words*4 bytes stay in the result.
        return text.substr(0, text.find('\0'));
    }
}
