#pragma once

#include "Host/DevTools/Bitmap.h"
#include "Host/DevTools/FrameDiff.h"
#include "Host/Public/BrowserEngine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace host::devtools
{
    // Turns one browser's screencast frames into paints, on a thread of its
    // own: decode, find what changed, hand it to the client's OnPaint (which
    // may wait for the game to copy it), then acknowledge the frame so the
    // engine sends the next. Frames that arrive while one is being painted
    // wait in a one-frame mailbox: a newer one replaces (and acknowledges)
    // an older one, so a slow game sees the latest picture, not a backlog.
    // Acknowledgements are paced to the browser's frame rate.
    class PaintWorker
    {
    public:
        using Acknowledge = std::function<void(std::int64_t frame)>;

        PaintWorker(std::shared_ptr<browser::Client> client, std::int32_t frameRate, std::uint32_t maxWidth,
                    std::uint32_t maxHeight, Acknowledge acknowledge);
        ~PaintWorker();

        PaintWorker(const PaintWorker&) = delete;
        PaintWorker& operator=(const PaintWorker&) = delete;

        // A frame of the engine: its number (for the acknowledgement) and its
        // base64 PNG.
        void Push(std::int64_t frame, std::string data);
        // The whole view is painted again from the last frame.
        void Repaint();
        // No more paints; waits for the thread.
        void Stop();

        std::uint64_t PaintsTaken() const noexcept
        {
            return paintsTaken_.load();
        }

    private:
        struct Pending
        {
            std::int64_t frame = 0;
            std::string data;
        };

        void Run();
        void Paint(const Bitmap& bitmap, const std::vector<browser::Rect>& rects);
        void Pace();

        std::shared_ptr<browser::Client> client_;
        std::chrono::microseconds framePeriod_;
        std::uint32_t maxWidth_;
        std::uint32_t maxHeight_;
        Acknowledge acknowledge_;

        std::mutex mutex_;
        std::condition_variable wake_;
        std::optional<Pending> pending_;
        bool repaint_ = false;
        bool stopping_ = false;

        // The paint thread's own.
        FrameDiff diff_;
        Bitmap current_;
        std::chrono::steady_clock::time_point lastAcknowledged_{};

        std::atomic<std::uint64_t> paintsTaken_{0};
        std::thread thread_;
    };
}
