/*
 * Backs three RenderWare image functions of the simulated game with host code. The PNG reader
 * turns a path in game memory into an RwImage header plus a pixel buffer, both allocated in game
 * memory. The raster-format query reads that header back into the caller's out-parameters, and
 * destruction frees both allocations. The state they share is a mutex-guarded set of live image
 * addresses: placing an image adds it, and destruction accepts only addresses found there, so a
 * repeated destroy or a foreign address returns 0. Every read attempt, successful or not, goes to
 * the trace.
 */
#include "Host/Sim/World/FakeRenderWareImages.h"

#include "Host/Public/CodePage.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Render/PngCodec.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/World/RwImage.h"
#include "Host/Sim/World/WideText.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace host::sim
{
    namespace
    {
        namespace fs = std::filesystem;

        // rwIMAGEALLOCATED: the image owns its pixels.
        constexpr std::int32_t kImageAllocated = 0x1;
        // Bits per pixel; the four bytes per pixel also give the row stride in PlaceImage.
        constexpr std::int32_t kImageDepth = 32;
        // rwRASTERFORMAT8888; the raster type goes in the low bits.
        constexpr std::int32_t kRasterFormat8888 = 0x0500;
        // Only the low three bits of the caller's raster type are kept and combined with the 8888
        // format.
        constexpr std::int32_t kRasterTypeMask = 0x7;
        // A texture request thus yields exactly the shared kRasterFormat8888Texture value other
        // code compares against.
        static_assert((kRasterFormat8888 | game::rw::kRasterTypeTexture) == kRasterFormat8888Texture);

        // The images the reader made and nobody destroyed yet. The client may
        // load pictures on a thread of its own.
        std::mutex liveMutex;
        // Addresses of RwImage headers placed by PlaceImage and not yet passed to Destroy.
        std::set<GameAddress> liveImages;

        // The game passes an ANSI path as Windows takes it: relative to the
        // current folder (the game folder) and with backslashes.
        fs::path FilePath(const std::string& utf8)
        {
            // For example "models\\x.png" becomes "models/x.png", then gameDir/"models/x.png"; an
            // empty gameDir falls back to the process's current folder.
            std::string generic = utf8;
            std::replace(generic.begin(), generic.end(), '\\', '/');
            const fs::path path(generic);
            if (path.is_absolute())
            {
                return path;
            }
            const fs::path& gameDir = Process::Current().Config().gameDir;
            return (gameDir.empty() ? fs::current_path() : gameDir) / path;
        }

        // On failure width and height are recorded as 0 and the error text is added; on success no
        // error field is written.
        void RecordRead(const std::string& path, const png::Image* image, const std::string& error)
        {
            nlohmann::ordered_json record{{"type", "png_read"},
                                          {"path", path},
                                          {"ok", image != nullptr},
                                          {"width", image != nullptr ? image->width : 0},
                                          {"height", image != nullptr ? image->height : 0}};
            if (image == nullptr)
            {
                record["error"] = error;
            }
            trace::Record(record);
        }

        // The image in game memory, or 0 when the arena cannot hold it.
        GameAddress PlaceImage(const png::Image& picture)
        {
            // The header is allocated first; if the pixel buffer then fails, the header is freed
            // again so nothing leaks and nothing is registered.
            const GameAddress image = memory::Allocate(sizeof(RwImage), memory::kReadWrite);
            if (image == 0)
            {
                return 0;
            }
            const GameAddress pixels = memory::Allocate(picture.rgba.size(), memory::kReadWrite);
            if (pixels == 0)
            {
                memory::Free(image);
                return 0;
            }
            memory::WriteBytes(pixels, picture.rgba.data(), picture.rgba.size());
            const auto width = static_cast<std::int32_t>(picture.width);
            // A 100-pixel-wide picture gets a stride of 400 bytes; the pixels pointer is the
            // buffer just filled.
            const RwImage header{kImageAllocated,
                                 width,
                                 static_cast<std::int32_t>(picture.height),
                                 kImageDepth,
                                 width * 4,
                                 pixels,
                                 0};
            memory::Write(image, header);
            // The image is registered only after header and pixels are fully written, under the
            // lock because the client may read on its own thread.
            std::lock_guard lock(liveMutex);
            liveImages.insert(image);
            return image;
        }

        GameAddress ReadPng(GameAddress pathText)
        {
            // The game's path is ANSI; it goes through wide text to UTF-8 for the filesystem and
            // the trace.
            const std::string path = ToUtf8(codepage::AnsiToWide(memory::ReadText(pathText)));
            std::string error;
            const std::optional<png::Image> picture = png::Read(FilePath(path), &error);
            if (!picture)
            {
                RecordRead(path, nullptr, error);
                return 0;
            }
            const GameAddress image = PlaceImage(*picture);
            if (image == 0)
            {
                // A decoded picture that game memory cannot hold is traced as a failed read, with
                // its size in the error.
                RecordRead(path, nullptr, "game memory cannot hold a " + std::to_string(picture->width) + "x" +
                                              std::to_string(picture->height) + " image");
                return 0;
            }
            RecordRead(path, &*picture, error);
            return image;
        }

        // The four trailing arguments are game addresses of out-values; with image 0 none of them
        // is written. For example a type of 0xC keeps its low bits 0x4, giving format 0x0504.
        GameAddress FindRasterFormat(GameAddress image, std::int32_t type, GameAddress width, GameAddress height,
                                     GameAddress depth, GameAddress format)
        {
            if (image == 0)
            {
                return 0;
            }
            const RwImage header = memory::Read<RwImage>(image);
            memory::Write(width, header.width);
            memory::Write(height, header.height);
            memory::Write(depth, kImageDepth);
            memory::Write(format, kRasterFormat8888 | (type & kRasterTypeMask));
            return image;
        }

        // The inner block releases the lock before any memory is freed; erasing first makes a
        // second destroy of the same address return 0.
        std::int32_t Destroy(GameAddress image)
        {
            {
                std::lock_guard lock(liveMutex);
                if (liveImages.erase(image) == 0)
                {
                    return 0;
                }
            }
            const RwImage header = memory::Read<RwImage>(image);
            // Pixels are freed only when the image says it owns them; PlaceImage always sets that
            // flag.
            if ((header.flags & kImageAllocated) != 0)
            {
                memory::Free(header.pixels);
            }
            memory::Free(image);
            return 1;
        }
    }

    // call_once makes a second or concurrent install define nothing again.
    void InstallRenderWareImages()
    {
        static std::once_flag installed;
        std::call_once(installed, [] {
            DefineFunction(game::functions::kReadPng, &ReadPng);
            DefineFunction(game::functions::kImageFindRasterFormat, &FindRasterFormat);
            DefineFunction(game::functions::kImageDestroy, &Destroy);
        });
    }
}
