// SA:MP's own messages in Russian: every site of the running build refers to
// the Russian text in the ANSI code page, the hooked function's object gets
// its two fields, a site that cannot be made writable is left alone, and
// SA:MP prints the translated messages.
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Client/Private/Patches/SampTranslationPatch.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Modules.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Sim/App/ClientGlue.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Shared/Public/Logger.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <iconv.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // One expected translation: its number, which shows in failure traces and in the error log;
    // the offsets inside samp.dll where SA:MP keeps a pointer to the English message; and the
    // Russian replacement.
    struct ExpectedRow
    {
        int number;
        // Indexed by BuildIndex: [0] holds the offsets for "0.3.7" and [1] those for "0.3.7-R3-1".
        // An empty list means the message has no site in that build, as for rows 25, 39 and 40 in
        // [0].
        std::vector<std::uint32_t> sites[2];
        // UTF-8
        const char* text;
    };

    // The replacement table as SA:MP's two builds are to have it.
    const std::vector<ExpectedRow> kExpectedRows = {
        {1, {{0x3E11, 0x3EAC}, {0x3E21, 0x3EBC}}, " Держитесь в пределах ~r~мировой границы"},
        {2, {{0x28E3B2, 0x2EEDAF}, {0x85FE}}, " Подключение к {6AB1FF}%s:%d"},
        {3, {{0x8856}, {0x89E6, 0xAFF8}}, " Не удалось инициализировать шифрование"},
        {4, {{0x8876, 0xAE36}, {0x8A06, 0xAFE3}}, " Вы заблокированы на данном сервере"},
        {5, {{0x8896}, {0x8A26}}, " Успешное подключение"},
        {6, {{0x88B7, 0xAE5B}, {0x8A47, 0xB008}}, " Сервер полон. Переподключение..."},
        {7, {{0x88E7}, {0x8A77}}, " Сервер закрыл соединение"},
        {8, {{0x8927, 0xAE7C}, {0x8AB7, 0xB029}}, " Неверный пароль от сервера"},
        {9, {{0x8967, 0xAE9B}, {0x8AF7, 0xB045}}, " Сервер не отвечает. Переподключение..."},
        {10, {{0x89D8}, {0x8B68}}, " Отображение AFK-статуса игроков отключено"},
        {11, {{0x89A3}, {0x8B33}}, " Отображение AFK-статуса игроков включено"},
        {12, {{0xA23C}, {0xA3C5}}, " Сервер перезагружается"},
        {13, {{0xA81D}, {0xA9AA}}, " Потеряно подключение к серверу. Переподключение..."},
        {14, {{0x26A75}, {0x29E25}}, " Потеряно подключение к серверу"},
        {15, {{0x282268, 0x293265, 0x308265}, {0xAB11}}, " {6AB1FF}Подключено. {FFFFFF}Входим в игру..."},
        {16, {{0x2AC46B, 0x2AE433, 0x2C4623}, {0x102CC}},
         " ПОДКЛЮЧЕНИЕ ОТКЛОНЕНО: Не удалось выделить слот для игрока"},
        {17, {{0x26E071}, {0x102C0}}, " ПОДКЛЮЧЕНИЕ ОТКЛОНЕНО: Неверная версия мода"},
        {18, {{0x28DA0C}, {0x102A7}}, " Используйте Alt+F4 чтобы выйти из игры"},
        {19, {{0x284496}, {0x10296}},
         " Пожалуйста, используйте в никнейме только латинские буквы, нижнее подчёркивание и цифры"},
        {20, {{0x285245}, {0x10285}}, " Пожалуйста, выберите другой никнейм длинной от 3 до 20 символов"},
        {21, {{0x29A313}, {0x10275}}, " ПОДКЛЮЧЕНИЕ ОТКЛОНЕНО: Неверный никнейм"},
        {22, {{0x27375A}, {0x10264}}, " ПОДКЛЮЧЕНИЕ ОТКЛОНЕНО: Неверная версия"},
        {23, {{0x24CE75, 0x2747F1, 0x2CF150}, {0x1074B}}, " Подключено к {6AB1FF}%.64s"},
        {24, {{0xA18DC}, {0x10965}}, " WARNING: Не удалось заспавнить игрока ({6AB1FF}%u{FFFFFF})"},
        {25, {{}, {0x18B6A}}, " WARNING: Сервер установил несуществующий скин ({6AB1FF}%d{FFFFFF})"},
        {26, {{0x19415}, {0x1C6E5}}, " WARNING: Текстдрав слишком большой ({6AB1FF}%u{FFFFFF})"},
        {27, {{0x1B5AD}, {0x1E94D}}, " WARNING: Машина не была удалена ({6AB1FF}%u{FFFFFF})"},
        {28, {{0x64BF3}, {0x68053}}, " Сообщения о аудио {6AB1FF}включены"},
        {29, {{0x64C17}, {0x68077}}, " Сообщения о аудио {6AB1FF}выключены"},
        {30, {{0x64C4D}, {0x6814D}}, " Текущее использование памяти: {6AB1FF}%u"},
        {31, {{0x6537B}, {0x6887B}}, " Текущий интерьер: {6AB1FF}%u"},
        {32, {{0x64B34}, {0x67F94}}, " Введите число от {6AB1FF}-3 {FFFFFF}до {6AB1FF}5"},
        {33, {{0x64D59}, {0x68259}}, " Движение голов {6AB1FF}включено"},
        {34, {{0x64D25}, {0x68225}}, " Движение голов {6AB1FF}отключено"},
        {35, {{0x64CBE}, {0x681BE}}, " Ограничение кадров: {6AB1FF}%u"},
        {36, {{0x64CD6}, {0x681D6}}, " Неверное количество кадров"},
        {37, {{0x64FCB, 0x64E78}, {0x684CB, 0x68378}}, " -> Позиция в машине сохранена"},
        {38, {{0x6507B, 0x64EEE}, {0x6857B, 0x683EE}}, " -> Позиция сохранена"},
        {39, {{}, {0x680C3}}, " Отображение ссылок {6AB1FF}выключено"},
        {40, {{}, {0x680E7}}, " Отображение ссылок {6AB1FF}включено"},
        {41, {{0x712CF}, {0x751BF}},
         "[ИД: %d, Тип: %d, Подтип: %d, HP: %.1f, preloaded: %u]\nДистанция: %.2fм\nМакс. Пассажиров: %u\n"
         "Позиция: %.3f, %.3f, %.3f\nПозиция Спавна: %.3f, %.3f, %.3f"},
        {42, {{0x838A, 0x2647C9, 0x307432}, {0x83FA, 0xB7C5}}, " {FFFFFF}Клиент {6AB1FF}Velmora {FFFFFF}Запущен"},
        {43, {{0x710EE}, {0x74FDE}}, " Не удалось сохранить скриншот"},
        {44, {{0x710D8}, {0x74FC8}}, " Скриншот сохранён: {6AB1FF}sa-mp-%03i.png"},
    };

    // The order matters: BuildIndex and both test-name generators treat index 0 as "0.3.7" (R1).
    const std::vector<std::string> kBuilds = {"0.3.7", "0.3.7-R3-1"};
    // The address samp.dll sits at in the simulated process. ExpectTranslated requires SA:MP's own
    // pointers to fall within [kSampBase, kSampBase + kSampImageSize). The fixed-page test builds
    // the logged address from it, e.g. 0x10000000 + 0x1C6E5 = 0x1001c6e5.
    constexpr GameAddress kSampBase = 0x10000000;
    constexpr std::uint32_t kSampImageSize = 0x400000;

    int BuildIndex(const std::string& build)
    {
        // Any string other than the first build maps to 1, so callers pass only names taken from
        // kBuilds.
        return build == kBuilds[0] ? 0 : 1;
    }

    // Windows-1251, what our players' systems (and the simulated one) use.
    std::string Cp1251(const std::string& utf8)
    {
        iconv_t converter = iconv_open("CP1251", "UTF-8");
        std::string in = utf8;
        // Twice the input plus one byte is always enough, because CP1251 takes one byte per
        // character where UTF-8 takes one or more. Example: "Да" is 4 UTF-8 bytes, so out starts
        // at 9 bytes; iconv leaves outLeft at 7, and the resize below keeps 2.
        std::string out(in.size() * 2 + 1, '\0');
        char* inAt = in.data();
        char* outAt = out.data();
        std::size_t inLeft = in.size();
        std::size_t outLeft = out.size();
        const std::size_t converted = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
        iconv_close(converter);
        // A character with no CP1251 form makes iconv return (size_t)-1. The test then fails, but
        // the function still returns what was converted up to that point.
        EXPECT_NE(converted, static_cast<std::size_t>(-1)) << utf8;
        // Drops the unused tail, so the result holds the converted bytes only, without the zero
        // padding.
        out.resize(out.size() - outLeft);
        return out;
    }

    std::string Hex(const std::string& bytes)
    {
        // Gives text the same hex form the trace records use, so expected text compares equal to a
        // recorded "text" field.
        return host::sim::trace::Hex(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }

    // The zero-terminated text at `address`, read as a debugger would; nothing
    // when it runs into memory that cannot be read.
    std::optional<std::string> TextAt(GameAddress address)
    {
        std::string text;
        // There is no length limit: the walk ends only at the first zero byte or at the first
        // unreadable byte.
        for (GameAddress at = address;; ++at)
        {
            char c = 0;
            // A true result from InspectBytes counts as a failed read, so the whole text becomes
            // nullopt rather than a partial string.
            if (host::sim::InspectBytes(at, &c, 1))
            {
                return std::nullopt;
            }
            if (c == '\0')
            {
                return text;
            }
            text += c;
        }
    }

    // Every offset of the table, in either build.
    std::set<std::uint32_t> AllOffsets()
    {
        // A set, so an offset listed in several rows or in both builds appears once, and iteration
        // runs in ascending order.
        std::set<std::uint32_t> offsets;
        for (const ExpectedRow& row : kExpectedRows)
        {
            // Both builds' offsets are gathered, so the snapshot also covers places that are no
            // site in the running build; ExpectTranslated then checks those stayed as they were.
            for (const auto& build : row.sites)
            {
                offsets.insert(build.begin(), build.end());
            }
        }
        return offsets;
    }

    // What each place of the table holds now: the 32-bit value, its page's
    // protection and the text the value points at (hex, null when it points
    // at nothing readable).
    void RecordSites(const std::string& stage, GameAddress base)
    {
        json sites = json::object();
        for (const std::uint32_t offset : AllOffsets())
        {
            // Each place is read as a 32-bit pointer and followed with TextAt, to see which
            // message it names before and after the patch.
            const GameAddress value = host::memory::Read<GameAddress>(base + offset);
            const std::optional<std::string> text = TextAt(value);
            // Keys are lowercase hex with a 0x prefix, such as "0x3e11". Site formats offsets the
            // same way to find them again.
            sites[fmt::format("{:#x}", offset)] = {{"value", value},
                                                   {"protection", host::memory::Query(base + offset)->protection},
                                                   {"text", text ? json(Hex(*text)) : json(nullptr)}};
        }
        // image_start is the image's first word. It lets ExpectTranslated notice a write through
        // an offset of 0.
        host::sim::trace::Record({{"type", "sites"},
                                  {"stage", stage},
                                  {"image_start", host::memory::Read<std::uint32_t>(base)},
                                  {"sites", sites}});
    }

    GameAddress LoadSamp()
    {
        const GameAddress base = host::modules::Load(u"samp.dll");
        // SetModule must run before the patch is initialized and applied, and before beforeApply
        // builds a samp::Module from SAMP::BuildIndex().
        SAMP::SetModule(base, SAMP::FindBuild(SAMP::ReadEntryPoint(base))->index);
        return base;
    }

    // The process with SA:MP and, of the system, only its logger and the
    // message translation, applied once samp.dll's build is known, as the
    // patches manager applies it. `beforeApply` runs just before.
    host::sim::ClientGlue TranslationAlone(std::function<void(GameAddress base)> beforeApply = {})
    {
        host::sim::ClientGlue glue;
        glue.dll.processAttach = [beforeApply] {
            // The logger starts first, so anything the patch logs becomes a "log" record that Logs
            // can read.
            Singleton<Logger>::Initialize("client.log");
            const GameAddress base = LoadSamp();
            Singleton<SampTranslationPatch>::Initialize();
            // The "before" baseline is taken ahead of both beforeApply and the patch.
            RecordSites("before", base);
            if (beforeApply)
            {
                beforeApply(base);
            }
            // After the patch, a second snapshot of every table place is taken for
            // ExpectTranslated to compare against the baseline.
            Singleton<SampTranslationPatch>::Get().ApplyPatches();
            RecordSites("after", base);
        };
        glue.dll.processDetach = [](bool) {};
        return glue;
    }

    json Scenario(const std::string& build, json steps = json::array())
    {
        // browser_engine is off by default, which keeps the run to the translation alone; the chat
        // test turns it on.
        return json{{"samp_build", build}, {"browser_engine", false}, {"steps", std::move(steps)}};
    }

    json Sites(const SimRun& run, const std::string& stage)
    {
        // The first record of the requested stage is returned; TranslationAlone records each stage
        // once.
        for (const json& record : run.Records("sites"))
        {
            if (record["stage"] == stage)
            {
                return record;
            }
        }
        // When a stage is missing, the test is marked failed and an empty record with image_start
        // 0 is returned in its place.
        ADD_FAILURE() << "no sites recorded " << stage;
        return json::object({{"sites", json::object()}, {"image_start", 0}});
    }

    json Site(const json& record, std::uint32_t offset)
    {
        return record["sites"][fmt::format("{:#x}", offset)];
    }

    // The first row that lists the site decides the answer; a site that no row lists gives false.
    bool IsOnlySiteOfItsRow(std::uint32_t site, int build)
    {
        for (const ExpectedRow& row : kExpectedRows)
        {
            if (std::find(row.sites[build].begin(), row.sites[build].end(), site) != row.sites[build].end())
            {
                return row.sites[build].size() == 1;
            }
        }
        return false;
    }

    // Every site of the build refers to its row's Russian text in CP1251,
    // one buffer per row shared by the row's sites, where the English message
    // was; nothing else of the table's places changed, nor their protection.
    // `untouched` is a site expected to keep its English message.
    void ExpectTranslated(const SimRun& run, int build, std::optional<std::uint32_t> untouched = std::nullopt)
    {
        const json before = Sites(run, "before");
        const json after = Sites(run, "after");
        // Collects the running build's sites, so the later loop can pick out the offsets that
        // belong only to the other build.
        std::set<std::uint32_t> buildSites;
        // Maps each row's buffer to the row that owns it, so two rows that end up on one buffer
        // fail the check.
        std::map<GameAddress, int> buffers;
        for (const ExpectedRow& row : kExpectedRows)
        {
            // Set by the row's first translated site; every later site of the row must match it.
            // It stays empty for a row with no site in this build, or whose only site is
            // untouched.
            std::optional<GameAddress> rowBuffer;
            for (const std::uint32_t offset : row.sites[build])
            {
                SCOPED_TRACE(fmt::format("row {} site {:#x}", row.number, offset));
                buildSites.insert(offset);
                const json was = Site(before, offset);
                const json now = Site(after, offset);
                // This ASSERT returns from ExpectTranslated, so a site that held no readable text
                // stops the checks for all rows after it.
                ASSERT_FALSE(was["text"].is_null()) << "SA:MP's message";
                // Before the patch, every site points inside samp.dll's own image.
                EXPECT_GE(was["value"].get<GameAddress>(), kSampBase);
                EXPECT_LT(was["value"].get<GameAddress>(), kSampBase + kSampImageSize);
                // Protection is compared for every site, untouched or not, so the patch must leave
                // each page's protection as it found it.
                EXPECT_EQ(now["protection"], was["protection"]);
                // An empty optional equals no offset, so without `untouched` every site goes
                // through the translated checks.
                if (offset == untouched)
                {
                    EXPECT_EQ(now, was);
                    continue;
                }
                // The expected text is the row's UTF-8 converted to CP1251 and then to hex, the
                // same form RecordSites stores.
                EXPECT_EQ(now["text"], Hex(Cp1251(row.text)));
                EXPECT_NE(now["value"], was["value"]);
                const GameAddress buffer = now["value"];
                if (rowBuffer)
                {
                    EXPECT_EQ(buffer, *rowBuffer) << "the row's sites share one buffer";
                }
                rowBuffer = buffer;
            }
            if (rowBuffer)
            {
                EXPECT_EQ(buffers.count(*rowBuffer), 0u) << "row " << row.number << " has a buffer of its own";
                buffers[*rowBuffer] = row.number;
            }
        }
        // Rows 25, 39 and 40 have sites in build 1 only; a row whose only site
        // is left alone has no buffer in use.
        const std::size_t rows = build == 0 ? 41 : 44;
        // Example: for R3 with 0x1C6E5 untouched, row 26 has only that site, so 44 - 1 = 43
        // buffers are expected. For R1 with 0x293265 untouched, row 15 still has two translated
        // sites, so 41 buffers stay expected.
        const bool rowLeftOut = untouched && IsOnlySiteOfItsRow(*untouched, build);
        EXPECT_EQ(buffers.size(), rows - (rowLeftOut ? 1 : 0));
        // For offsets that belong only to the other build, the whole record (value, protection and
        // text) must be unchanged.
        for (const std::uint32_t offset : AllOffsets())
        {
            if (!buildSites.contains(offset))
            {
                EXPECT_EQ(Site(after, offset), Site(before, offset)) << fmt::format("{:#x} is no site here", offset);
            }
        }
        EXPECT_EQ(after["image_start"], before["image_start"]) << "an offset of 0 is no site";
    }

    std::vector<json> Logs(const SimRun& run, const std::string& level)
    {
        std::vector<json> logs;
        for (const json& record : run.Records("log"))
        {
            if (record["level"] == level)
            {
                // Keeps only the text of each matching record, in the order the records were made.
                logs.push_back(record["text"]);
            }
        }
        return logs;
    }

    // Parameterized by a build name taken from kBuilds.
    class SampTranslation : public testing::TestWithParam<std::string>
    {
    };

    INSTANTIATE_TEST_SUITE_P(Builds, SampTranslation, testing::ValuesIn(kBuilds),
                             [](const auto& info) { return info.index == 0 ? "R1" : "R3"; });

    // A marker the stand-in of SA:MP's function leaves around the two fields.
    constexpr std::uint32_t kMarker = 0x11111111;

    // SA:MP calls the hooked function through its address on a fresh object
    // with three values; the record holds what came back and the fields
    // around the two in it.
    void CallTranslatedObject(const std::string&, const std::string&)
    {
        // Resolve gives the hooked function's address in the loaded module. Call passes the object
        // first, then the three values.
        const auto function = samp::functions::kTranslatedObject.Resolve(SAMP::Module());
        // 0x200 bytes covers the words read at 0x122 through 0x12E, four bytes each.
        const GameAddress object = host::memory::Allocate(0x200, host::memory::kReadWrite);
        const GameAddress result = function.Call(object, 0xA1, 0xB2, 0xC3);
        json fields = json::object();
        // Reads four words at 0x122, 0x126, 0x12A and 0x12E: the two fields the hook sets, plus
        // one on each side to catch writes beyond them.
        for (std::uint32_t offset = 0x122; offset <= 0x12E; offset += 4)
        {
            // Reads through the returned pointer, so the fields checked belong to whatever object
            // the call handed back.
            fields[fmt::format("{:#x}", offset)] = host::memory::Read<std::uint32_t>(result + offset);
        }
        host::sim::trace::Record({{"type", "called"}, {"object", object}, {"result", result}, {"fields", fields}});
    }

    TEST_P(SampTranslation, EverySiteOfTheBuildRefersToItsRowsRussianText)
    {
        host::sim::ClientGlue glue = TranslationAlone();
        // postTask runs when the scenario's "post_task" step fires; the task name "call" is not
        // looked at.
        glue.postTask = &CallTranslatedObject;
        const SimRun run(Scenario(GetParam(), {{{"post_task", "call"}}}), glue);
        ASSERT_EQ(run.ExitCode(), 0);
        ExpectTranslated(run, BuildIndex(GetParam()));
        // Any Error-level log line fails the test.
        EXPECT_TRUE(Logs(run, "Error").empty());

        // The hook sits on the simulated SA:MP's own function.
        ASSERT_EQ(run.Records("called").size(), 1u);
        const json called = run.Records("called")[0];
        // With the simulated SA:MP function, the object passed in comes back as the result, and
        // the hook leaves 0xFFFFFFFF in both fields.
        EXPECT_EQ(called["result"], called["object"]);
        EXPECT_EQ(called["fields"]["0x126"], 0xFFFFFFFFu);
        EXPECT_EQ(called["fields"]["0x12a"], 0xFFFFFFFFu);
    }

    TEST_P(SampTranslation, TheHookedFunctionsObjectGetsBothFieldsAndTheCallPassesThrough)
    {
        // A stand-in for SA:MP's function, placed before the hook goes in: it
        // records its arguments and hands back an object of its own.
        host::sim::ClientGlue glue = TranslationAlone([](GameAddress base) {
            const GameAddress made = host::memory::Allocate(0x200, host::memory::kReadWrite);
            host::sim::trace::Record({{"type", "made"}, {"address", made}});
            // SAMP::BuildIndex() was set by LoadSamp just before beforeApply runs.
            const samp::Module module{base, SAMP::BuildIndex()};
            host::sim::DefineFunction(samp::functions::kTranslatedObject.Resolve(module),
                                      [made](GameAddress self, GameAddress a, GameAddress b, GameAddress c) {
                                          host::sim::trace::Record({{"type", "samps_call"}, {"args", {self, a, b, c}}});
                                          for (std::uint32_t offset = 0x122; offset <= 0x12E; offset += 4)
                                          {
                                              // The marker goes into all four words; the hook is
                                              // expected to overwrite only 0x126 and 0x12A.
                                              host::memory::Write<std::uint32_t>(made + offset, kMarker);
                                          }
                                          return made;
                                      });
        });
        glue.postTask = &CallTranslatedObject;
        const SimRun run(Scenario(GetParam(), {{{"post_task", "call"}}}), glue);
        ASSERT_EQ(run.ExitCode(), 0);
        ASSERT_EQ(run.Records("made").size(), 1u);
        ASSERT_EQ(run.Records("called").size(), 1u);
        ASSERT_EQ(run.Records("samps_call").size(), 1u);
        const json called = run.Records("called")[0];
        // The hook hands SA:MP's function the caller's object and all three values unchanged.
        EXPECT_EQ(run.Records("samps_call")[0]["args"], json::array({called["object"], 0xA1, 0xB2, 0xC3}));
        EXPECT_EQ(called["result"], run.Records("made")[0]["address"]) << "what SA:MP's function returned";
        // Both markers survive, so the hook writes exactly the two middle fields. It writes them
        // into the object SA:MP's function returned, after that function has filled it.
        EXPECT_EQ(called["fields"],
                  json({{"0x122", kMarker}, {"0x126", 0xFFFFFFFFu}, {"0x12a", 0xFFFFFFFFu}, {"0x12e", kMarker}}));
    }

    struct FixedPage
    {
        // The build in which the site's page is made fixed.
        std::string build;
        // Offset of the site whose page cannot be made writable.
        std::uint32_t site;
        // The row number expected in the error message.
        int row;
    };

    class SampTranslationFixedPage : public testing::TestWithParam<FixedPage>
    {
    };

    INSTANTIATE_TEST_SUITE_P(Builds, SampTranslationFixedPage,
                             testing::Values(
                                 // The second of row 15's three sites, on a data page.
                                 FixedPage{"0.3.7", 0x293265, 15},
                                 // Row 26's only site, on a code page.
                                 FixedPage{"0.3.7-R3-1", 0x1C6E5, 26}),
                             [](const auto& info) { return info.index == 0 ? "R1" : "R3"; });

    TEST_P(SampTranslationFixedPage, ASiteThatCannotBeMadeWritableIsLoggedAndLeftTheRestGoes)
    {
        const FixedPage fixed = GetParam();
        const SimRun run(Scenario(fixed.build), TranslationAlone([fixed](GameAddress base) {
                             // The site's four bytes get fixed protection before the patch runs,
                             // so the patch's attempt to make that page writable fails.
                             host::sim::FixPageProtection(base + fixed.site, sizeof(GameAddress));
                         }));
        ASSERT_EQ(run.ExitCode(), 0);
        // The fixed site is passed as untouched: its record must match the baseline, and every
        // other site must still be translated.
        ExpectTranslated(run, BuildIndex(fixed.build), fixed.site);
        // Example: R3 expects "row 26 left untranslated at 0x1001c6e5", which is kSampBase plus
        // 0x1C6E5 in lowercase hex. That must be the only Error logged.
        EXPECT_EQ(Logs(run, "Error"),
                  std::vector<json>{fmt::format("SA:MP message translation: row {} left untranslated at {:#x}, whose "
                                                "memory cannot be made writable",
                                                fixed.row, kSampBase + fixed.site)});
    }

    // The client as it starts, with the message translation applied where
    // the patches manager applies it if the manager has not.
    TEST_P(SampTranslation, SampPrintsItsMessagesInRussianInTheClientsChat)
    {
        const int build = BuildIndex(GetParam());
        // A site of row 2 for each build: 0x2EEDAF is the second of row 2's two R1 sites, and
        // 0x85FE is its only R3 site.
        const std::uint32_t connecting = build == 0 ? 0x2EEDAF : 0x85FE;
        // A site of row 15: 0x308265 is the third of its three R1 sites, and 0xAB11 is its only R3
        // site.
        const std::uint32_t joining = build == 0 ? 0x308265 : 0xAB11;
        json scenario = Scenario(GetParam(), {{{"samp_message", {{"site", connecting}, {"args", {"127.0.0.1", 7777}}}}},
                                              {{"samp_message", {{"site", joining}}}},
                                              // SA:MP's answer to a font size it does not take.
                                              {{"chat", "/fontsize 9"}}});
        scenario["browser_engine"] = true;
        // No glue is passed, so the run uses the client's own start-up.
        const SimRun run(scenario);
        ASSERT_EQ(run.ExitCode(), 0);
        // The client's chat takes SA:MP's entries and records them as lines.
        std::vector<std::string> lines;
        for (const json& line : run.Records("samp_chat_line"))
        {
            // Lines are gathered in the order the chat recorded them.
            lines.push_back(line["text"]);
        }
        const std::vector<std::string> expected = {" Подключение к {6AB1FF}127.0.0.1:7777",
                                                   " {6AB1FF}Подключено. {FFFFFF}Входим в игру...",
                                                   " Введите число от {6AB1FF}-3 {FFFFFF}до {6AB1FF}5"};
        auto at = lines.begin();
        for (const std::string& line : expected)
        {
            // Each search starts where the previous line was found, so the expected lines must
            // appear in this order, with other lines allowed between them.
            at = std::find(at, lines.end(), line);
            ASSERT_NE(at, lines.end()) << line << " in order among " << json(lines).dump();
        }
    }
}
