// The per-frame cost of feeding the main page when nothing changed, against
// the bare comparisons it has to make, and the cost of building one call text
// against a single fmt::format of the same arguments.
#include "DiscardingBrowser.h"
#include "Ratios.h"

#include "Client/Private/UI/CEFUI.h"
#include "Client/Private/UI/JsCallText.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>

namespace
{
    // A page in play: a full server's player list, the hotkeys panel, a
    // squad, HUD values away from their starting points.
    UIValues PlayingState()
    {
        UIValues values;
        values.hudEnabled = true;
        values.speedometerEnabled = true;
        values.hotkeysEnabled = true;
        // The keys run F1 through F8 because the index starts at 0 and is shifted by one.
        for (int i = 0; i < 8; ++i)
        {
            values.hotkeysList.push_back({{"key", fmt::format("F{}", i + 1)}, {"description", "Открыть меню"}});
        }
        values.loginLoading = false;
        values.loginStage = 3;
        values.playerId = 17;
        values.playerNickname = "Ivan_Petrov";
        values.health = 87.5f;
        values.armour = 25.0f;
        values.satiety = 64.25f;
        values.stamina = 99.0f;
        values.money = 125000;
        values.weaponId = 31;
        values.ammo = {30, 270};
        values.squad = {"Anna_Smirnova", "Oleg_Ivanov", "Petr_Sidorov"};
        values.serverName = "Velmora Role Play | 01";
        // The entries get ids 0 to 99, names Player_0 to Player_99 and scores id*3, so 0 to 297;
        // playersCount below is set to match the list size of 100.
        for (int id = 0; id < 100; ++id)
        {
            values.playerList.push_back(
                {{"id", id}, {"name", fmt::format("Player_{}", id)}, {"score", id * 3}, {"color", 0xFFFFFF}, {"ping", 40}});
        }
        values.playersCount = 100;
        return values;
    }

    // Every item of the full push set to its value in `v`.
    void SetAll(CEFUI& ui, const UIValues& v)
    {
// The macro expands once per item of VELMORA_UI_VALUES, and if constexpr drops any item whose
// resync flag is false at compile time, so only resync items reach their setter; resync must
// therefore be a constant expression.
#define SET_ITEM(Name, field, Type, initial, Encoding, resync)                                                     \
    if constexpr (resync)                                                                                           \
    {                                                                                                               \
        ui.Set##Name(v.field);                                                                                      \
    }
        VELMORA_UI_VALUES(SET_ITEM)
#undef SET_ITEM
    }

    // The same items compared with ==, with nothing stored or sent.
    int CountDifferences(const UIValues& a, const UIValues& b)
    {
// Each item adds +(bool) to a sum that starts from the 0 below, so a difference in a single item
// gives 0 + 1 = 1. The && short-circuits, so items with resync false never run their == at all.
#define COMPARE_ITEM(Name, field, Type, initial, Encoding, resync) +(resync && !(a.field == b.field))
        return 0 VELMORA_UI_VALUES(COMPARE_ITEM);
#undef COMPARE_ITEM
    }

    // The first SetAll before the loop stores every value, so each timed call sees values equal to
    // what is already stored. That is the unchanged-frame case. The singleton is set up and torn
    // down inside each run, so runs do not share stored state.
    void UnchangedFrame(benchmark::State& state, const UIValues& frame)
    {
        Singleton<CEFUI>::Initialize();
        CEFUI& ui = Singleton<CEFUI>::Get();
        ui.SetBrowser(std::make_shared<DiscardingBrowser>());
        SetAll(ui, frame);
        for (auto _ : state)
        {
            // Treating the frame's address as escaping keeps SetAll from being hoisted out of the
            // loop; ClobberMemory keeps the setters' stores from being elided.
            benchmark::DoNotOptimize(&frame);
            // Compares one EventsManager::Emit of the per-frame update event against calling the
            // same seven handlers through std::function in a plain loop. Both benchmarks report
            // items per second counted per subscriber call, so the two rates line up. Each handler
            // only increments a counter, so nearly all the time measured goes to dispatch. The
            // ratio registered at the end sets the bus cost against the direct calls.
            SetAll(ui, frame);
            benchmark::ClobberMemory();
        }
        // The 45 is a literal matching the item count given in the ratio label, not one counted
        // from VELMORA_UI_VALUES, so it has to follow the macro by hand.
        state.SetItemsProcessed(state.iterations() * 45);
        Singleton<CEFUI>::Terminate();
    }

    // frame and stored are two separate objects built the same way. Every == therefore finds its
    // sides equal, and the lists are walked to their last element.
    void PlainComparisons(benchmark::State& state, const UIValues& frame, const UIValues& stored)
    {
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(&frame);
            benchmark::DoNotOptimize(&stored);
            int differences = CountDifferences(frame, stored);
            benchmark::DoNotOptimize(differences);
        }
        state.SetItemsProcessed(state.iterations() * 45);
    }

    void BM_CEFUIUnchangedFrame(benchmark::State& state)
    {
        // The temporary from PlayingState lives until the end of this full expression, so the
        // reference held by UnchangedFrame stays valid for the whole run.
        UnchangedFrame(state, PlayingState());
    }

    void BM_PlainComparisons(benchmark::State& state)
    {
        PlainComparisons(state, PlayingState(), PlayingState());
    }

    // The same without the player and hotkeys lists, whose comparison
    // dominates the frame above.
    void BM_CEFUIUnchangedFrameNoLists(benchmark::State& state)
    {
        // Default UIValues leaves the lists at their defaults, which isolates the per-item cost
        // from the list comparisons.
        UnchangedFrame(state, UIValues{});
    }

    void BM_PlainComparisonsNoLists(benchmark::State& state)
    {
        PlainComparisons(state, UIValues{}, UIValues{});
    }

    void BM_JsCallTextAmmo(benchmark::State& state)
    {
        // Passing both numbers through DoNotOptimize each iteration stops the compiler from
        // folding the call text into a constant.
        std::uint32_t inClip = 30;
        std::uint32_t reserve = 270;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(inClip);
            benchmark::DoNotOptimize(reserve);
            // The builder writes one argument per Unsigned call, and Finish returns the whole
            // text; a fresh string is built each iteration, so the allocation is counted too.
            std::string call = JsCallText("API.setPlayerAmmo").Unsigned(inClip).Unsigned(reserve).Finish();
            benchmark::DoNotOptimize(call.data());
        }
    }

    void BM_FmtFormatAmmo(benchmark::State& state)
    {
        std::uint32_t inClip = 30;
        std::uint32_t reserve = 270;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(inClip);
            benchmark::DoNotOptimize(reserve);
            // This is the baseline: the same two numbers in one format call, with no escaping
            // involved.
            std::string call = fmt::format("API.setPlayerAmmo({},{})", inClip, reserve);
            benchmark::DoNotOptimize(call.data());
        }
    }

    // A notification as the hotkeys send it: Russian title and message.
    const String kTitle = U"Голосовой чат";
    const String kMessage = U"Микрофон включён. Нажмите X, чтобы выключить.";

    void BM_JsCallTextNotification(benchmark::State& state)
    {
        for (auto _ : state)
        {
            // Arguments are appended in the order the page function expects them: a narrow literal
            // through Utf8Text, then the two String texts, then the number.
            std::string call = JsCallText("API.addNotification")
                                   .Utf8Text("info")
                                   .Text(kTitle)
                                   .Text(kMessage)
                                   .Unsigned(5000)
                                   .Finish();
            benchmark::DoNotOptimize(call.data());
        }
    }

    // The same arguments dropped into quotes unescaped (not safe for the
    // page; only the cost of one format call).
    void BM_FmtFormatNotification(benchmark::State& state)
    {
        for (auto _ : state)
        {
            std::string call =
                fmt::format("API.addNotification(\"{}\",\"{}\",\"{}\",{})", "info", kTitle, kMessage, 5000u);
            benchmark::DoNotOptimize(call.data());
        }
    }
}

// Every benchmark is registered at namespace scope under its function name.
BENCHMARK(BM_CEFUIUnchangedFrame);
BENCHMARK(BM_PlainComparisons);
BENCHMARK(BM_CEFUIUnchangedFrameNoLists);
BENCHMARK(BM_PlainComparisonsNoLists);
BENCHMARK(BM_JsCallTextAmmo);
BENCHMARK(BM_FmtFormatAmmo);
BENCHMARK(BM_JsCallTextNotification);
BENCHMARK(BM_FmtFormatNotification);

// Each ratio takes a label and then two registered benchmark names, the measured one first and its
// baseline second, matching the "vs" in the label.
static RegisterRatio r1{"CEFUI frame, 45 unchanged setters vs 45 plain comparisons", "BM_CEFUIUnchangedFrame",
                        "BM_PlainComparisons"};
static RegisterRatio r1b{"CEFUI frame without lists vs the same plain comparisons", "BM_CEFUIUnchangedFrameNoLists",
                         "BM_PlainComparisonsNoLists"};
static RegisterRatio r2{"Call text API.setPlayerAmmo vs fmt::format", "BM_JsCallTextAmmo", "BM_FmtFormatAmmo"};
static RegisterRatio r3{"Call text API.addNotification vs fmt::format", "BM_JsCallTextNotification",
                        "BM_FmtFormatNotification"};
