/*
 * Keeps the registered layers sorted by priority and runs each pass over them under one mutex.
 * Entries record whether OnInitialize has run. Draw and InitializePending set that flag, and the
 * device callbacks skip layers without it.
 */
#include "Client/Private/Rendering/RenderingLayers.h"

#include "Client/Private/Rendering/IRenderingLayer.h"

#include <algorithm>

void RenderingLayers::Add(IRenderingLayer* layer, std::int32_t priority)
{
    const std::lock_guard lock(mutex_);
    // upper_bound finds the first entry with a greater priority. With priorities 0, 5, 5, 10, a
    // new 5 goes before the 10, after both existing 5s.
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), priority,
                                        [](std::int32_t value, const Entry& entry) { return value < entry.priority; });
    entries_.insert(after, Entry{layer, false, priority});
}

void RenderingLayers::InitializePending()
{
    const std::lock_guard lock(mutex_);
    for (Entry& entry : entries_)
    {
        if (!entry.initialised)
        {
            entry.layer->OnInitialize();
            entry.initialised = true;
        }
    }
}

void RenderingLayers::Draw(const std::function<void()>& afterPasses)
{
    const std::lock_guard lock(mutex_);
    for (Entry& entry : entries_)
    {
        // Layers added after InitializePending are initialised here, just before their first
        // OnRender.
        if (!entry.initialised)
        {
            entry.layer->OnInitialize();
            entry.initialised = true;
        }
        entry.layer->OnRender();
    }
    for (Entry& entry : entries_)
    {
        entry.layer->OnPostRender();
    }
    if (afterPasses)
    {
        afterPasses();
    }
}

void RenderingLayers::DeviceLost()
{
    const std::lock_guard lock(mutex_);
    for (Entry& entry : entries_)
    {
        // An uninitialised layer gets neither device callback, so OnDeviceReset never comes before
        // its OnInitialize.
        if (entry.initialised)
        {
            entry.layer->OnDeviceLost();
        }
    }
}

void RenderingLayers::DeviceReset()
{
    const std::lock_guard lock(mutex_);
    for (Entry& entry : entries_)
    {
        if (entry.initialised)
        {
            entry.layer->OnDeviceReset();
        }
    }
}

std::size_t RenderingLayers::Count() const
{
    const std::lock_guard lock(mutex_);
    return entries_.size();
}
