#pragma once

#include "Support/TempDir.h"

#include <filesystem>
#include <string>

// While it lives, the simulated process's browser engine is a program that
// waits `seconds` before it starts the engine it would have started, so that
// a scenario's first steps surely run before the engine is ready.
class SlowEngine
{
public:
    explicit SlowEngine(int seconds);
    ~SlowEngine();
    SlowEngine(const SlowEngine&) = delete;
    SlowEngine& operator=(const SlowEngine&) = delete;

private:
    TempDir dir_;
    bool hadProgram_ = false;
    std::string previousProgram_;
};
