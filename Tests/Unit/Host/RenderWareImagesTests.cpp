/*
 * Drives the simulated game's PNG reader, raster-format query and image destroyer through their
 * game-memory entry points. Each test checks the image those functions build in game memory and
 * the png_read records they leave in the trace. The fixture maps game memory, installs the image
 * functions, points the process at a fresh temporary game folder and opens a trace there; TearDown
 * closes the trace and puts the earlier process config back. A test writes PNG files into that
 * folder and calls ReadPng with an ANSI path. It then reads the RwImage header and pixels back out
 * of game memory and destroys the image at the end.
 */
#include "Host/Public/CodePage.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/GameStructures.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Render/PngCodec.h"
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/SimCodePage.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/FakeRenderWareImages.h"
#include "Host/Sim/World/GameMemory.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/World/RwImage.h"
#include "Host/Sim/World/WideText.h"
#include "Support/PngFixture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;
    namespace memory = host::memory;
    namespace png = host::sim::png;
    namespace functions = game::functions;
    using host::sim::RwImage;

    // The simulated game with its image functions, a game folder of its own
    // and a trace.
    class RenderWareImagesTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The image functions build their images in game memory, so it is mapped before they
            // are installed and called.
            host::sim::MapGameMemory();
            host::sim::InstallRenderWareImages();
            // Process::Current() is shared by every test, so its config is kept here for TearDown
            // to restore.
            previous_ = host::sim::Process::Current().Config();
            host::sim::ProcessConfig config;
            config.gameDir = game_.Path();
            config.echoConsole = false;
            host::sim::Process::Current().Configure(config, {});
            // The trace file lives inside this test's own temporary game folder, so each test
            // starts with no records.
            host::sim::trace::Open(traceFile_);

            picture_.width = 3;
            picture_.height = 2;
            // A 3 × 2 picture at 4 bytes a pixel is 24 RGBA bytes. Every byte differs, so any
            // reordering of channels or rows shows up in ExpectPicture.
            picture_.rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 255};
        }

        void TearDown() override
        {
            host::sim::trace::Close();
            host::sim::Process::Current().Configure(previous_, {});
        }

        // The game's PNG reader given a path in game memory, as ANSI bytes.
        GameAddress ReadPng(std::string_view ansiPath)
        {
            // The reader takes a game address, not a host string, so the path is placed in game
            // memory first.
            const host::sim::GameBytes path(ansiPath);
            return functions::kReadPng.Call(path.Address());
        }

        // The last png_read record; null when there is none.
        nlohmann::json LastPngRead() const
        {
            // The whole trace is read on each call and the last png_read kept, so after several
            // reads in one test this reflects the latest one. When no record matches, the default
            // json, which is null, is returned.
            nlohmann::json last;
            for (const nlohmann::json& record : host::sim::ReadTrace(traceFile_))
            {
                if (record["type"] == "png_read")
                {
                    last = record;
                }
            }
            return last;
        }

        void ExpectPicture(GameAddress image)
        {
            // A failed ASSERT returns from this helper only, not from the calling test. A zero
            // address means the reader gave no image.
            ASSERT_NE(image, 0u);
            const auto header = memory::Read<RwImage>(image);
            EXPECT_EQ(header.width, 3);
            EXPECT_EQ(header.height, 2);
            EXPECT_EQ(header.depth, 32);
            // The stride is width × 4 bytes at 32-bit depth: 3 × 4 = 12, so rows are packed with
            // no padding.
            EXPECT_EQ(header.stride, 12);
            EXPECT_EQ(header.palette, 0u);
            std::vector<std::uint8_t> pixels(picture_.rgba.size());
            // Exactly the source's 24 bytes are read, which with a stride of 12 and a height of 2
            // is the whole pixel block.
            memory::ReadBytes(header.pixels, pixels.data(), pixels.size());
            EXPECT_EQ(pixels, picture_.rgba);
        }

        TempDir game_;
        // This is built after game_ because members are initialized in declaration order; placed
        // above game_, it would read a TempDir not yet made.
        fs::path traceFile_ = game_.Path() / "trace.jsonl";
        png::Image picture_;
        host::sim::ProcessConfig previous_;
    };

    // Paths as the game passes them: relative to the game folder, with
    // Windows' backslashes or forward slashes, or absolute.
    TEST_F(RenderWareImagesTest, ReadsAPictureOfTheGameFolderIntoAnImageInGameMemory)
    {
        fs::create_directories(game_.Path() / "VELMORA" / "assets");
        ASSERT_TRUE(png::Write(game_.Path() / "VELMORA" / "assets" / "pic.png", picture_));
        const std::string absolute = (game_.Path() / "VELMORA" / "assets" / "pic.png").string();
        // The same file is read three ways: with backslashes as Windows code passes paths, with
        // forward slashes, and as an absolute host path.
        const std::vector<std::string> paths{"VELMORA\\assets\\pic.png", "VELMORA/assets/pic.png", absolute};
        for (const std::string& path : paths)
        {
            SCOPED_TRACE(path);
            const GameAddress image = ReadPng(path);
            ExpectPicture(image);
            // Bit 1 of flags marks the pixel block as owned by the image, so destroying the image
            // also frees the pixels.
            EXPECT_EQ(memory::Read<RwImage>(image).flags & 1, 1) << "the image owns its pixels";
            const nlohmann::json expected{
                {"type", "png_read"}, {"path", path}, {"ok", true}, {"width", 3}, {"height", 2}};
            EXPECT_EQ(LastPngRead(), expected);
            // Destroy returns 1 when it freed an image; each pass gives its image back before the
            // next read.
            EXPECT_EQ(functions::kImageDestroy.Call(image), 1);
        }
    }

    // The process's ANSI code page for the length of a test.
    class CodePage
    {
    public:
        // The current code page is saved before switching, and the destructor restores it, so even
        // a failing test leaves the process's code page as it found it. Copying is deleted so the
        // restore runs only once.
        explicit CodePage(std::string name) : previous_(host::sim::AnsiCodePage())
        {
            host::sim::SetAnsiCodePage(std::move(name));
        }
        ~CodePage()
        {
            host::sim::SetAnsiCodePage(previous_);
        }
        CodePage(const CodePage&) = delete;
        CodePage& operator=(const CodePage&) = delete;

    private:
        std::string previous_;
    };

    TEST_F(RenderWareImagesTest, AnAnsiPathInTheProcessCodePageFindsItsFile)
    {
        const CodePage cyrillic("CP1251");
        const std::string name = "\xD0\xB7\xD0\xB8\xD0\xBC\xD0\xB0.png"; // "зима.png" in UTF-8
        ASSERT_TRUE(png::Write(game_.Path() / name, picture_));
        // The UTF-8 name goes through UTF-16 into the active code page's bytes, the form the game
        // would pass. Checking those bytes makes sure the read below really uses an ANSI path.
        const std::string ansi = host::codepage::WideToAnsi(host::sim::ToUtf16(name));
        EXPECT_EQ(ansi, "\xE7\xE8\xEC\xE0.png");

        const GameAddress image = ReadPng(ansi);
        ExpectPicture(image);
        // The trace reports the path in UTF-8, the same name the file has on disk.
        EXPECT_EQ(LastPngRead()["path"], name);
        functions::kImageDestroy.Call(image);
    }

    // One way a PNG read can fail: the file name stem, the bytes to write, and a piece of text the
    // trace error must contain.
    struct UnreadableCase
    {
        const char* name;
        std::vector<std::uint8_t> bytes; // nothing: no file at all
        const char* reason;
    };

    TEST_F(RenderWareImagesTest, AFileThatIsNoSoundPngGivesNoImageAndARecordOfWhy)
    {
        // A valid 4 × 4 black PNG; the truncated case drops its last 20 bytes.
        const std::vector<std::uint8_t> sound = png_fixture::Black(4, 4);
        const std::vector<UnreadableCase> cases{
            {"missing", {}, "cannot open"},
            {"text", {'t', 'e', 'x', 't'}, "not a PNG"},
            {"truncated", {sound.begin(), sound.end() - 20}, "truncated"},
            {"too large", png_fixture::Header(png::kMaxSide + 1, 1, png_fixture::kRgb, 8), "larger than"},
        };
        for (const UnreadableCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.name);
            const std::string path = std::string(testCase.name) + ".png";
            // With empty bytes no file is written, which gives the cannot open case.
            if (!testCase.bytes.empty())
            {
                png_fixture::WriteFile(game_.Path() / path, testCase.bytes);
            }
            // Zero means no image; the failed read still leaves a png_read record with ok false
            // and a zero size.
            EXPECT_EQ(ReadPng(path), 0u);
            const nlohmann::json record = LastPngRead();
            EXPECT_EQ(record["path"], path);
            EXPECT_EQ(record["ok"], false);
            EXPECT_EQ(record["width"], 0);
            EXPECT_EQ(record["height"], 0);
            // Only a piece of the error text is matched, so the wording around it can change.
            EXPECT_NE(record["error"].get<std::string>().find(testCase.reason), std::string::npos) << record;
        }
    }

    // A picture the codec accepts but the game's 64 MiB arena cannot hold:
    // no image, and the image header taken first is given back.
    TEST_F(RenderWareImagesTest, APictureGameMemoryCannotHoldGivesNoImageAndLeaksNothing)
    {
        // At 4 bytes a pixel, 4096 × 4096 is 67,108,864 bytes. That is exactly 64 MiB of pixels,
        // so together with the header it cannot fit in the arena.
        png_fixture::WriteFile(game_.Path() / "huge.png", png_fixture::Black(4096, 4096));
        // A page is taken and given back to learn where the next allocation lands. After the
        // failed read the same address must come back, showing that the header the reader took
        // first was freed.
        const GameAddress lowestFree = memory::Allocate(memory::kPageSize, memory::kReadWrite);
        ASSERT_NE(lowestFree, 0u);
        memory::Free(lowestFree);

        EXPECT_EQ(ReadPng("huge.png"), 0u);
        const nlohmann::json record = LastPngRead();
        EXPECT_EQ(record["ok"], false);
        // The error text names the picture's size.
        EXPECT_NE(record["error"].get<std::string>().find("4096x4096"), std::string::npos) << record;

        const GameAddress again = memory::Allocate(memory::kPageSize, memory::kReadWrite);
        EXPECT_EQ(again, lowestFree);
        memory::Free(again);
    }

    TEST_F(RenderWareImagesTest, TheRasterFormatOfAnImageIsItsSizeAt32BitsAs8888Texture)
    {
        ASSERT_TRUE(png::Write(game_.Path() / "pic.png", picture_));
        const GameAddress image = ReadPng("pic.png");
        ASSERT_NE(image, 0u);
        // Four int32 result slots: width at out, height at out + 4, depth at out + 8 and raster
        // format at out + 12.
        const GameAddress out = memory::Allocate(4 * sizeof(std::int32_t), memory::kReadWrite);
        ASSERT_NE(out, 0u);
        const auto readOut = [out] {
            std::array<std::int32_t, 4> values{};
            memory::ReadBytes(out, values.data(), sizeof(values));
            return values;
        };
        // The format is asked for as a texture raster; on success the call returns the image it
        // was given.
        const auto query = [out](GameAddress of) {
            return functions::kImageFindRasterFormat.Call(of, game::rw::kRasterTypeTexture, out, out + 4, out + 8,
                                                          out + 12);
        };

        EXPECT_EQ(query(image), image);
        // 3 × 2 at 32 bits, as an 8888 texture.
        EXPECT_EQ(readOut(), (std::array<std::int32_t, 4>{3, 2, 32, host::sim::kRasterFormat8888Texture}));

        // No image: nothing is written.
        const std::array<std::int32_t, 4> untouched{-1, -1, -1, -1};
        // Every slot is filled with -1 first, so a write to any of them for a null image would
        // show.
        memory::WriteBytes(out, untouched.data(), sizeof(untouched));
        EXPECT_EQ(query(0), 0u);
        EXPECT_EQ(readOut(), untouched);

        memory::Free(out);
        functions::kImageDestroy.Call(image);
    }

    TEST_F(RenderWareImagesTest, DestroyingFreesTheImageAndItsPixelsOnce)
    {
        ASSERT_TRUE(png::Write(game_.Path() / "pic.png", picture_));
        const GameAddress image = ReadPng("pic.png");
        ASSERT_NE(image, 0u);
        // The pixel address is taken before destroying, because the header is gone afterwards.
        const GameAddress pixels = memory::Read<RwImage>(image).pixels;
        // A block the size of an image that the reader did not make, used to check that destroy
        // refuses it.
        const GameAddress other = memory::Allocate(sizeof(RwImage), memory::kReadWrite);
        ASSERT_NE(other, 0u);

        EXPECT_EQ(functions::kImageDestroy.Call(image), 1);
        // Query gives nullopt for memory that is no longer allocated, so both the header and the
        // pixel block were freed.
        EXPECT_EQ(memory::Query(image), std::nullopt);
        EXPECT_EQ(memory::Query(pixels), std::nullopt);

        // Again, no image, or memory that is not an image the reader made:
        // refused, and that memory stays where it is.
        EXPECT_EQ(functions::kImageDestroy.Call(image), 0);
        EXPECT_EQ(functions::kImageDestroy.Call(0), 0);
        EXPECT_EQ(functions::kImageDestroy.Call(other), 0);
        // other is still allocated, so destroy left it alone; the test frees it itself.
        EXPECT_NE(memory::Query(other), std::nullopt);
        memory::Free(other);
    }

    // The example game folder's loading pictures, as the loading screens'
    // list names them, are pictures the game can read, and tell apart.
    TEST_F(RenderWareImagesTest, TheExampleLoadingPicturesAreReadable)
    {
        // The example folder sits beside the folder VELMORA_DOCS_DIR names. The process is pointed
        // there for this test only, and TearDown restores the earlier config.
        const fs::path example = fs::path(VELMORA_DOCS_DIR).parent_path() / "Example";
        host::sim::ProcessConfig config;
        config.gameDir = example;
        config.echoConsole = false;
        host::sim::Process::Current().Configure(config, {});

        std::ifstream in(example / "VELMORA" / "data" / "loading_screens.json");
        const nlohmann::json screens = nlohmann::json::parse(in);
        // The fallback comes first, then each variant's asset in the order items() yields them.
        std::vector<std::string> assets{screens.at("fallback_asset").get<std::string>()};
        for (const auto& [name, variant] : screens.at("variants").items())
        {
            assets.push_back(variant.at("asset").get<std::string>());
        }
        // The list must name exactly two pictures, the fallback and one variant, for the
        // comparison at the end.
        ASSERT_EQ(assets.size(), 2u);

        std::vector<std::vector<std::uint8_t>> pictures;
        for (const std::string& asset : assets)
        {
            SCOPED_TRACE(asset);
            // Assets are read with backslashes under the assets folder, as the game names them.
            const GameAddress image = ReadPng("VELMORA\\assets\\" + asset);
            // On a failure, the last png_read record is printed to show why.
            ASSERT_NE(image, 0u) << LastPngRead();
            const auto header = memory::Read<RwImage>(image);
            EXPECT_EQ(header.width, 256);
            EXPECT_EQ(header.height, 144);
            // stride × height bytes; the stride is widened to size_t before multiplying.
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(header.stride) * header.height);
            memory::ReadBytes(header.pixels, pixels.data(), pixels.size());
            pictures.push_back(std::move(pixels));
            functions::kImageDestroy.Call(image);
        }
        // The two pictures must differ, so the game can tell them apart.
        EXPECT_NE(pictures[0], pictures[1]);
    }
}
