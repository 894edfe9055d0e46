#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class IRenderingLayer;

// The layers the rendering manager draws, in ascending priority; equal
// priorities keep the order in which they were added. One mutex guards the
// list for the whole of each pass and while a layer is added.
class RenderingLayers
{
public:
    // Inserts after every layer whose priority is less than or equal to
    // `priority`. The layer is not owned.
    void Add(IRenderingLayer* layer, std::int32_t priority);

    // Calls OnInitialize of every layer not initialised yet and marks it.
    void InitializePending();

    // The frame's drawing: every layer in order is initialised if it was not
    // and then drawn (OnRender); then every layer's OnPostRender. `afterPasses`
    // runs last, still under the lock.
    void Draw(const std::function<void()>& afterPasses = {});

    // OnDeviceLost / OnDeviceReset of every initialised layer.
    void DeviceLost();
    void DeviceReset();

    std::size_t Count() const;

private:
    struct Entry
    {
        IRenderingLayer* layer = nullptr;
        bool initialised = false;
        std::int32_t priority = 0;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};
