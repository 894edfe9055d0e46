#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::devtools
{
    // A program started with a pair of pipes: what we write arrives on its
    // input pipe, what it writes on its output pipe we read. On Linux the
    // program finds them as file descriptors 3 (input) and 4 (output), the
    // convention of Chromium's --remote-debugging-pipe. On Windows their
    // handles are inherited and named on its command line as
    // "--SWITCH=INPUT,OUTPUT" (unsigned numbers), SWITCH given to Start.
    //
    // The program and everything it starts end with this object: the
    // destructor closes our ends, gives the program a moment to leave by
    // itself and then ends it (on Linux its whole process group; on Windows
    // the job it runs in also ends with our process).
    class PipeProcess
    {
    public:
        virtual ~PipeProcess() = default;

        // Starts `program` with `arguments` (without the program itself).
        // Null when it cannot be started; `error` then says why.
        static std::unique_ptr<PipeProcess> Start(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  std::string_view pipeSwitch, std::string& error);

        // Writes all of `bytes`; false once the program no longer reads.
        // Writers on several threads must take turns.
        virtual bool Write(std::string_view bytes) = 0;
        // Reads what the program wrote: the number of bytes, 0 when it closed
        // its output (it ended), -1 on an error. Blocks until something comes.
        virtual std::ptrdiff_t Read(char* buffer, std::size_t size) = 0;
        // No more writes: the program sees its input end.
        virtual void CloseInput() = 0;
        // Ends the program (and what it started) now.
        virtual void Terminate() = 0;
        // Closes its input, gives it a moment to leave by itself, then ends
        // it and everything it started. What the destructor does.
        virtual void End() = 0;
        // Waits up to `milliseconds` for the program to end; its exit code,
        // or -1 when it is still running.
        virtual std::int32_t Wait(std::uint32_t milliseconds) = 0;
        // The program's process id.
        virtual std::int64_t Id() const = 0;
    };

    // The pipe ends a program started by PipeProcess finds, as this process
    // sees them when it is that program: the input to read and the output to
    // write, from the command line on Windows (`pipeSwitch`), 3 and 4 on
    // Linux. Made private to this process (not inherited further).
    class ParentPipe
    {
    public:
        virtual ~ParentPipe() = default;
        static std::unique_ptr<ParentPipe> Open(const std::vector<std::string>& arguments,
                                                std::string_view pipeSwitch, std::string& error);
        virtual bool Write(std::string_view bytes) = 0;
        virtual std::ptrdiff_t Read(char* buffer, std::size_t size) = 0;
    };
}
