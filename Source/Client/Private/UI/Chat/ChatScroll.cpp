/*
 * Decides the chat area's scroll offset each frame. Next settles a pending jump, starts a glide
 * from the pending line steps or continues one, and otherwise keeps the view at the bottom. Settle
 * then records whether the frame ended at the bottom, and the next call to Next relies on that.
 */
#include "Client/Private/UI/Chat/ChatScroll.h"

#include <algorithm>
#include <cmath>

void ChatScroll::Step(int lines)
{
    // Steps made before Next runs add up. Two Page Down presses of 10 give a single step of 20.
    pending_ = pending_.value_or(0) + lines;
}

void ChatScroll::JumpToBottom()
{
    jump_ = true;
}

std::optional<float> ChatScroll::Next(float current, float lineStep, std::size_t lines, float bottom,
                                      float frameTime)
{
    if (jump_)
    {
        jump_ = false;
        animating_ = false;
        pending_.reset();
        // A jump overrides both a pending step and a glide in progress, and drops them.
        return bottom;
    }
    if (pending_ && !animating_)
    {
        const auto first = static_cast<long long>(std::floor(current / lineStep));
        const long long last = lines == 0 ? 0 : static_cast<long long>(lines) - 1;
        const long long line = std::clamp(first + *pending_, 0LL, last);
        target_ = std::min(static_cast<float>(line) * lineStep, bottom);
        pending_.reset();
        animating_ = true;
    }
    if (animating_)
    {
        const float distance = target_ - current;
        const float reach = kSpeed * frameTime;
        // With frameTime 0.016 the reach is 16 px, so a 100 px glide takes seven frames, and the
        // last one lands exactly on target_.
        const float next = std::abs(distance) <= reach ? target_ : current + std::copysign(reach, distance);
        if (std::abs(target_ - next) < kArrived)
        {
            animating_ = false;
        }
        return next;
    }
    // A view that Settle found at the bottom is kept there as lines arrive and bottom grows.
    if (atBottom_)
    {
        return bottom;
    }
    return std::nullopt;
}

void ChatScroll::Settle(float offset, float bottom)
{
    // Half a pixel: the offset is a float that passed through Dear ImGui.
    atBottom_ = offset >= bottom - 0.5f;
}
