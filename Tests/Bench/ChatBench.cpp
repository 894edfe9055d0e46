// What the chat window costs a frame: 20 visible lines drawn with their
// colour segments, timestamps and the scroll logic, against Dear ImGui
// drawing the same 20 lines as plain text in the same frame. The chat's cost
// must not grow with the lines it stores: 20 stored lines against 499.
#include "Ratios.h"
#include "TakenOverGame.h"

#include "Client/Private/ChatCommands.h"
#include "Client/Private/FontsManager.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Client/Private/Rendering/RenderingManager.h"
#include "Client/Private/UI/ChatWindow.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/FakeSamp.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace
{
    constexpr int kPageSize = 20;

    void WriteConfig(const char* name, std::int32_t value)
    {
        const GameAddress config = SAMP::ReadGlobal(samp::globals::kConfigFile);
        const GameAddress text = host::memory::AllocateText(name);
        SAMP::Resolve(samp::functions::kConfigWriteInt).Call(config, text, value, 0);
        host::memory::Free(text);
    }

    // The taken-over game with SA:MP and the chat window, page size 20 and
    // timestamps on.
    class ChatGame
    {
    public:
        ChatGame() : game_(TakenOverGame::Get())
        {
            host::sim::FakeSamp& samp = host::sim::FakeSamp::Instance();
            samp.Load("0.3.7");
            SAMP::SetModule(samp.Base(), samp.BuildIndex());
            Singleton<ChatCommands>::Initialize();
            Singleton<ChatWindow>::Initialize();
            Singleton<RenderingManager>::Get().AddLayer(&Chat(), 0);
            WriteConfig("pagesize", kPageSize);
            WriteConfig("timestamp", 1);
            Chat().ApplySettings();
            chatWindow_ = SAMP::ReadGlobal(samp::globals::kChatWindow);
            // The layer is initialised in the next frame: it takes its font.
            TakenOverGame::Frame(game_.Proxy());
        }

        static ChatWindow& Chat()
        {
            return Singleton<ChatWindow>::Get();
        }

        // Lines like a role-play server's: a coloured tag, a name, the words.
        void FillTo(std::size_t lines)
        {
            while (Chat().Messages().Size() < lines)
            {
                const std::size_t n = Chat().Messages().Size();
                Chat().AddMessage(0xFFFFFF, String("{33AA33}[Игрок] {FFFFFF}Player_" + std::to_string(n) +
                                                       ": {CCCCCC}сообщение номер " + std::to_string(n),
                                                   Encoding::Utf8));
            }
        }

        void ChatFrame() const
        {
            TakenOverGame::Frame(game_.Proxy(), [this] { SAMP::Resolve(samp::functions::kChatDraw).Call(chatWindow_); });
        }

        // The same lines as one plain text each, where the chat draws them.
        void PlainFrame(const std::vector<std::string>& lines) const
        {
            ImFont* font = Singleton<FontsManager>::Get().GetFont("Chat");
            const float size = static_cast<float>(SAMP::Resolve(samp::functions::kChatFontSize).Call());
            TakenOverGame::Frame(game_.Proxy(), [&] {
                ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
                ImGui::SetNextWindowSize(ImVec2(1200.0f, 500.0f));
                ImGui::PushFont(font, size);
                ImGui::Begin("##plain", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
                for (const std::string& line : lines)
                {
                    ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
                }
                ImGui::End();
                ImGui::PopFont();
            });
        }

        // The last `count` lines as the chat shows them, without colours.
        std::vector<std::string> VisibleLines(std::size_t count) const
        {
            std::vector<std::string> lines;
            const ChatMessageStore& messages = Chat().Messages();
            for (std::size_t i = messages.Size() - count; i < messages.Size(); ++i)
            {
                std::string line = messages[i].timestamp + " ";
                for (const ChatSegment& segment : messages[i].segments)
                {
                    line += segment.text;
                }
                lines.push_back(line);
            }
            return lines;
        }

    private:
        TakenOverGame& game_;
        GameAddress chatWindow_ = 0;
    };

    ChatGame& Game()
    {
        static ChatGame game;
        return game;
    }

    void BM_ChatFrame20Lines(benchmark::State& state)
    {
        Game().FillTo(kPageSize);
        for (auto _ : state)
        {
            Game().ChatFrame();
        }
    }

    void BM_ChatFrame499Lines(benchmark::State& state)
    {
        Game().FillTo(ChatMessageStore::kCapacity - 1);
        for (auto _ : state)
        {
            Game().ChatFrame();
        }
    }

    void BM_PlainFrame20Lines(benchmark::State& state)
    {
        Game().FillTo(ChatMessageStore::kCapacity - 1);
        const std::vector<std::string> lines = Game().VisibleLines(kPageSize);
        for (auto _ : state)
        {
            Game().PlainFrame(lines);
        }
    }
}

BENCHMARK(BM_ChatFrame20Lines);
BENCHMARK(BM_ChatFrame499Lines);
BENCHMARK(BM_PlainFrame20Lines);

static RegisterRatio segments{"Chat frame, 499 lines stored, page 20 vs the 20 lines as plain text",
                              "BM_ChatFrame499Lines", "BM_PlainFrame20Lines"};
static RegisterRatio growth{"Chat frame with 499 lines stored vs 20 stored", "BM_ChatFrame499Lines",
                            "BM_ChatFrame20Lines"};
