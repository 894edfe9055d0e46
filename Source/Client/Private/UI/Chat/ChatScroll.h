#pragma once

#include <cstddef>
#include <optional>

// The chat's scrolling: page steps wait as a pending number of lines until
// no animation runs, then the view glides to the line they name; after a
// send it jumps to the bottom, and a view at the bottom stays there as lines
// arrive. Positions are the message area's scroll offset in pixels.
class ChatScroll
{
public:
    // Pixels the view glides per second.
    static constexpr float kSpeed = 1000.0f;
    // A glide ends this close to its target.
    static constexpr float kArrived = 0.001f;

    // Adds a step of whole lines (negative: up) to the pending one.
    void Step(int lines);
    // The view shows the last line in the next frame.
    void JumpToBottom();

    // Before the frame's message area: the offset to give it, or nothing to
    // leave it where it is (the mouse wheel may have moved it). `current` is
    // the offset it had, `lineStep` the distance between lines, `lines` the
    // number of lines and `bottom` the largest offset.
    std::optional<float> Next(float current, float lineStep, std::size_t lines, float bottom, float frameTime);

    // After the frame's message area: the offset it ended at.
    void Settle(float offset, float bottom);

    bool AtBottom() const noexcept
    {
        return atBottom_;
    }
    bool Animating() const noexcept
    {
        return animating_;
    }

private:
    std::optional<int> pending_;
    float target_ = 0.0f;
    bool animating_ = false;
    bool jump_ = false;
    bool atBottom_ = true;
};
