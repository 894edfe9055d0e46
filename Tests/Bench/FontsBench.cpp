// What loading the overlays' fonts costs the device takeover: fonts.cfg with
// 20 fonts loaded into a fresh Dear ImGui atlas, measured against reading
// the same file line by line.
#include "Ratios.h"

#include "Client/Private/FontsManager.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    constexpr int kFonts = 20;

    // fonts.cfg naming 20 fonts of Debian's DejaVu family by absolute path.
    class FontsConfig
    {
    public:
        FontsConfig()
        {
            const char* files[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                   "DejaVuSerif.ttf"};
            std::ofstream out(File());
            out << "# the overlays' fonts\n";
            out << "Default=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n";
            for (int i = 1; i < kFonts; ++i)
            {
                out << "Font" << i << " = /usr/share/fonts/truetype/dejavu/" << files[i % 4] << "\n";
            }
        }

        std::filesystem::path File() const
        {
            return dir_.Path() / "fonts.cfg";
        }
        const std::filesystem::path& Folder() const
        {
            return dir_.Path();
        }

    private:
        TempDir dir_;
    };

    const FontsConfig& Config()
    {
        static const FontsConfig config;
        return config;
    }

    void BM_FontsManagerLoads20Fonts(benchmark::State& state)
    {
        const FontsConfig& config = Config();
        // Each font's line goes to the log, as in the game.
        const LogCapture log;
        for (auto _ : state)
        {
            ImGuiContext* context = ImGui::CreateContext();
            Singleton<FontsManager>::Initialize(config.File(), config.Folder());
            benchmark::DoNotOptimize(Singleton<FontsManager>::Get().GetFont("Font7"));
            Singleton<FontsManager>::Terminate();
            ImGui::DestroyContext(context);
        }
    }

    void BM_ReadFontsConfigLines(benchmark::State& state)
    {
        const FontsConfig& config = Config();
        for (auto _ : state)
        {
            std::ifstream in(config.File(), std::ios::binary);
            std::string line;
            std::size_t lines = 0;
            while (std::getline(in, line))
            {
                lines += line.size();
            }
            benchmark::DoNotOptimize(lines);
        }
    }
}

BENCHMARK(BM_FontsManagerLoads20Fonts);
BENCHMARK(BM_ReadFontsConfigLines);

static RegisterRatio fonts{"fonts.cfg with 20 fonts loaded vs the file read alone", "BM_FontsManagerLoads20Fonts",
                           "BM_ReadFontsConfigLines"};
