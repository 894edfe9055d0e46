#pragma once

// Everything the rendering manager draws. Every operation but the destructor
// does nothing unless a layer overrides it. They run on the game's render
// thread with the manager's layer lock held: a layer never registers layers
// from inside one of them.
class IRenderingLayer
{
public:
    virtual ~IRenderingLayer() = default;

    // Once, when Dear ImGui and the device are ready: create textures, pick
    // fonts.
    virtual void OnInitialize() {}
    // The device is about to be reset: release device resources.
    virtual void OnDeviceLost() {}
    // The reset succeeded: make them again.
    virtual void OnDeviceReset() {}
    // First drawing pass of each frame.
    virtual void OnRender() {}
    // Second drawing pass, after every layer's OnRender.
    virtual void OnPostRender() {}
};
