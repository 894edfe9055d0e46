/*
 * Runs a body that should end the process in a forked child, with a trace file, a quiet console
 * and game memory mapped. The parent waits, then reports the exit code or signal together with the
 * trace records.
 */
#include "Support/ChildProcess.h"

#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Process.h"
#include "Support/TempDir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

ChildResult RunInChild(const std::function<void()>& body)
{
    const TempDir dir;
    const std::filesystem::path traceFile = dir.Path() / "trace.jsonl";
    // Flushing first keeps buffered output from being written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0)
    {
        // A child that hangs is killed by SIGALRM after 10 s and reported as a signal.
        alarm(10);
        try
        {
            host::sim::trace::Open(traceFile);
            host::sim::ProcessConfig quiet;
            quiet.echoConsole = false;
            host::sim::Process::Current().Configure(quiet, {});
            host::sim::MapGameMemory();
            body();
        }
        catch (...)
        {
        }
        // Exits without running the parent's inherited exit handlers. Code 99 marks a body that
        // returned or threw.
        _exit(99);
    }
    int status = 0;
    // Retries until waitpid succeeds, for example after a signal interrupts it.
    while (waitpid(child, &status, 0) < 0)
    {
    }
    ChildResult result;
    if (WIFEXITED(status))
    {
        result.exitCode = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
    {
        result.signal = WTERMSIG(status);
    }
    // Read before `dir` goes out of scope.
    result.trace = host::sim::ReadTrace(traceFile);
    return result;
}
