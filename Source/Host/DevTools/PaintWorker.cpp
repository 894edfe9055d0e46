/*
 * Decodes screencast frames on its own thread and paints them to the client. Push keeps only the
 * newest undecoded frame and acknowledges any frame it replaces at once. Run decodes the frame,
 * diffs it against the last one and paints the changed rectangles. It then waits out the frame
 * period since the previous acknowledgement and acknowledges the frame. Repaint asks for the whole
 * current picture again, and Stop, also run by the destructor, ends the thread.
 */
#include "Host/DevTools/PaintWorker.h"

#include "Host/DevTools/EngineLog.h"
#include "Host/DevTools/ScreencastFrame.h"
#include "Host/Public/Boundary.h"

#include <fmt/format.h>

// A frameRate of 0 or less means 60; 30 gives a period of 33,333 microseconds.
host::devtools::PaintWorker::PaintWorker(std::shared_ptr<browser::Client> client, std::int32_t frameRate,
                                         std::uint32_t maxWidth, std::uint32_t maxHeight, Acknowledge acknowledge)
    : client_(std::move(client)),
      framePeriod_(std::chrono::microseconds(1'000'000 / (frameRate > 0 ? frameRate : 60))),
      maxWidth_(maxWidth),
      maxHeight_(maxHeight),
      acknowledge_(std::move(acknowledge)),
      thread_([this] { Run(); })
{
}

host::devtools::PaintWorker::~PaintWorker()
{
    Stop();
}

void host::devtools::PaintWorker::Push(std::int64_t frame, std::string data)
{
    std::optional<std::int64_t> replaced;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
        {
            return;
        }
        if (pending_)
        {
            replaced = pending_->frame;
        }
        pending_ = Pending{frame, std::move(data)};
    }
    wake_.notify_one();
    if (replaced)
    {
        acknowledge_(*replaced);
    }
}

void host::devtools::PaintWorker::Repaint()
{
    {
        std::lock_guard lock(mutex_);
        repaint_ = true;
    }
    wake_.notify_one();
}

void host::devtools::PaintWorker::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // Stop can run on the worker thread itself, and a thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    {
        thread_.join();
    }
}

void host::devtools::PaintWorker::Paint(const Bitmap& bitmap, const std::vector<browser::Rect>& rects)
{
    if (rects.empty())
    {
        return;
    }
    host::boundary::Enter([&] {
        client_->OnPaint(browser::PaintElement::View, rects, bitmap.bgra.data(), bitmap.width, bitmap.height);
    });
    // Counted only when the client was given rectangles; an unchanged frame is not counted.
    paintsTaken_.fetch_add(1);
}

void host::devtools::PaintWorker::Pace()
{
    const auto next = lastAcknowledged_ + framePeriod_;
    const auto now = std::chrono::steady_clock::now();
    if (now < next)
    {
        std::unique_lock lock(mutex_);
        // Only Stop ends the wait early; a new Push does not.
        wake_.wait_until(lock, next, [this] { return stopping_; });
    }
    lastAcknowledged_ = std::chrono::steady_clock::now();
}

void host::devtools::PaintWorker::Run()
{
    for (;;)
    {
        std::optional<Pending> work;
        bool repaint = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_ || repaint_; });
            if (stopping_)
            {
                return;
            }
            work.swap(pending_);
            repaint = repaint_;
            repaint_ = false;
        }
        if (work)
        {
            try
            {
                current_ = DecodeScreencastFrame(work->data, maxWidth_, maxHeight_);
                // Frees the frame's text as soon as it is decoded.
                std::string().swap(work->data);
                if (repaint)
                {
                    // A repaint asked for together with a new frame makes the diff return the
                    // whole frame.
                    diff_.Invalidate();
                }
                Paint(current_, diff_.Next(current_));
            }
            catch (const std::exception& e)
            {
                EngineLog(LogLevel::Warning, fmt::format("Dropped a frame of the browser engine: {}", e.what()));
            }
            Pace();
            // Runs whether or not decoding threw, after pacing.
            acknowledge_(work->frame);
        }
        else if (repaint && !current_.bgra.empty())
        {
            // With no new frame, the last decoded picture is painted whole; before any frame has
            // decoded, nothing happens.
            diff_.Invalidate();
            Paint(current_, diff_.Next(current_));
        }
    }
}
