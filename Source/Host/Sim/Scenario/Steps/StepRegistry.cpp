/*
 * Collects every area's step rows into one list, built once on first use, and serves lookups by
 * name and a Markdown table of all steps. StepRows owns the rows in a function-local static
 * vector. The name index holds string_views and pointers into that vector, so it is built from
 * StepRows() only after the vector is complete, and the vector never changes afterwards. The first
 * FindStepRow call builds the index and throws std::logic_error if two rows share a name. The
 * table lists rows in the order the area functions are listed here.
 */
#include "Host/Sim/Scenario/Steps/StepRegistry.h"

#include <fmt/format.h>

#include <stdexcept>
#include <unordered_map>

namespace host::sim
{
    namespace
    {
        std::vector<StepRow> CollectRows()
        {
            std::vector<StepRow> rows;
            // Rows are appended area by area in this list's order, which is also the order of the
            // rows in StepsTable.
            for (std::vector<StepRow> (*area)() :
                 {&GameStepRows, &WorldStepRows, &RenderStepRows, &SampStepRows, &SampChatStepRows, &ServerStepRows, &InputStepRows,
                  &TaskStepRows, &ProcessStepRows, &MemoryStepRows, &CrashStepRows, &BrowserStepRows,
                  &VoiceStepRows, &ModelStepRows, &HandlingStepRows, &PatchStepRows})
            {
                for (StepRow& row : area())
                {
                    // Each area function returns a fresh vector, so its rows can be moved out.
                    rows.push_back(std::move(row));
                }
            }
            return rows;
        }

        std::unordered_map<std::string_view, const StepRow*> IndexRows(const std::vector<StepRow>& rows)
        {
            std::unordered_map<std::string_view, const StepRow*> index;
            for (const StepRow& row : rows)
            {
                // emplace keeps the first row with a given name and reports false for a repeat,
                // which stops startup with the repeated name.
                if (!index.emplace(row.name, &row).second)
                {
                    throw std::logic_error(fmt::format("two scenario steps are named {:?}", row.name));
                }
            }
            return index;
        }

        const std::unordered_map<std::string_view, const StepRow*>& Index()
        {
            // Built once. Its string_view keys and pointers point into the static vector from
            // StepRows, which lives as long as the index.
            static const std::unordered_map<std::string_view, const StepRow*> index = IndexRows(StepRows());
            return index;
        }

        // A table cell: a bar would end the cell.
        std::string Cell(std::string_view text)
        {
            std::string cell;
            for (const char c : text)
            {
                if (c == '|')
                {
                    // Example: "true|false" becomes "true\|false", so the bar stays text inside
                    // the Markdown cell.
                    cell += '\\';
                }
                cell += c;
            }
            return cell;
        }

        std::string CodeList(const std::vector<std::string_view>& items, std::string_view separator)
        {
            std::string list;
            for (const std::string_view item : items)
            {
                // The separator goes only before the second and later items. Example: {"a", "b"}
                // with " or " gives `a` or `b`; an empty list gives an empty cell.
                list += fmt::format("{}`{}`", list.empty() ? "" : separator, Cell(item));
            }
            return list;
        }
    }

    const std::vector<StepRow>& StepRows()
    {
        static const std::vector<StepRow> rows = CollectRows();
        return rows;
    }

    const StepRow* FindStepRow(std::string_view name)
    {
        const auto found = Index().find(name);
        // Returns nullptr for an unknown name rather than throwing, so the caller words the error.
        return found == Index().end() ? nullptr : found->second;
    }

    std::string StepsTable()
    {
        std::string table = "| Step | Value | What happens | Records |\n|---|---|---|---|\n";
        for (const StepRow& row : StepRows())
        {
            // The name is not passed through Cell. The values, the description and the records are
            // escaped.
            table += fmt::format("| `{}` | {} | {} | {} |\n", row.name, CodeList(row.doc.values, " or "),
                                 Cell(row.doc.does), CodeList(row.doc.records, ", "));
        }
        return table;
    }
}
