#pragma once

#include "Host/Public/BrowserEngine.h"

// The engine's application object on the client's side: it gives the engine
// its switches and tells CEF when the engine is ready. No state.
class MyCefApp final : public host::browser::App
{
public:
    // The eight switches, in this order, for every process of the engine.
    void OnBeforeCommandLineProcessing(host::browser::CommandLine& commandLine) override;
    void OnContextInitialized() override;
};
