// Steps on the process's memory: what game code writes, what a scenario reads.
#include "Host/Public/Memory.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Faults.h"

#include <fmt/format.h>

#include <vector>

namespace host::sim
{
    namespace
    {
        // A read is limited to 64 KiB. The buffer in RunMemoryRead is sized from the length, so
        // this bounds its allocation.
        constexpr std::int64_t kLongestRead = 0x10000;

        // instruction is the address reported as the writing instruction while the write happens.
        // 0 stands for none.
        struct GameWrite
        {
            GameAddress address = 0;
            std::uint32_t value = 0;
            GameAddress instruction = 0;
        };

        // "address" and "value" are required. "eip" is optional and defaults to 0.
        GameWrite CheckGameWrite(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& write = step_values::Fields(value, {"address", "value"}, step);
            return {step_values::Number32(write, "address", step), step_values::Number32(write, "value", step),
                    step_values::OptionalNumber32(write, "eip", step).value_or(0)};
        }

        // The current instruction is set just around the write. Whatever the write triggers, such
        // as a guard page, sees E as the writer, and later code sees 0 again.
        void RunGameWrite(const GameWrite& write, const StepContext&)
        {
            SetCurrentInstruction(write.instruction);
            // The write goes through the ordinary memory path, so guard pages and faults apply as
            // they would to game code.
            memory::Write<std::uint32_t>(write.address, write.value);
            SetCurrentInstruction(0);
        }

        struct MemoryRead
        {
            GameAddress address = 0;
            std::uint32_t length = 0;
        };

        // The length must be 1 to 0x10000. An empty read is refused, so the record always has
        // bytes or an address.
        MemoryRead CheckMemoryRead(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& read = step_values::Fields(value, {"address", "length"}, step);
            const GameAddress address = step_values::Number32(read, "address", step);
            const auto length = static_cast<std::uint32_t>(step_values::Whole(
                read["length"], 1, kLongestRead, step, fmt::format("a \"length\" from 1 to {:#x}", kLongestRead)));
            return {address, length};
        }

        // Reads the way a debugger does: guard pages keep their guard and
        // nothing is raised in the process.
        void RunMemoryRead(const MemoryRead& read, const StepContext&)
        {
            // An ordered JSON object keeps type, address and length in this order in the record.
            nlohmann::ordered_json record{{"type", "memory"}, {"address", read.address}, {"length", read.length}};
            std::vector<std::uint8_t> bytes(read.length);
            // InspectBytes answers with the first address it could not read, or with nothing when
            // the whole span was read. The record then gets either "unreadable" or "bytes", never
            // both.
            if (const std::optional<GameAddress> unreadable = InspectBytes(read.address, bytes.data(), bytes.size()))
            {
                record["unreadable"] = *unreadable;
            }
            else
            {
                record["bytes"] = trace::Hex(bytes);
            }
            trace::Record(record);
        }
    }

    std::vector<StepRow> MemoryStepRows()
    {
        return {
            MakeStepRow("game_write", &CheckGameWrite, &RunGameWrite,
                        {{R"({"address": A, "value": V, "eip": E})"},
                         "the game's instruction at E (default 0) writes the 32-bit V at A (guard pages apply)",
                         {}}),
            MakeStepRow("read_memory", &CheckMemoryRead, &RunMemoryRead,
                        {{R"({"address": A, "length": N})"},
                         fmt::format("the N bytes at A (N from 1 to {:#x}) are read without touching the process: "
                                     "guard pages keep their guard, nothing is raised; a span that is not readable "
                                     "throughout is recorded with the first address that is not",
                                     kLongestRead),
                         {"memory"}}),
        };
    }
}
