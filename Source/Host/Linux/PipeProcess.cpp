/*
 * Starts a program with posix_spawn and talks to it over two pipes that the program sees as
 * descriptors 3 (its input) and 4 (its output); on the program's side, ParentPipe::Open takes up
 * those same two descriptors. Start creates both pipes close-on-exec, moves every end to 10 or
 * above, has the spawn dup the program's ends onto 3 and 4, and puts the program in a process
 * group of its own. LinuxPipeProcess then owns this side's two ends, and End closes the input and
 * escalates from waiting to SIGTERM to SIGKILL across the group. Both sides ignore SIGPIPE, so a
 * vanished peer makes a write fail instead of ending the process.
 */
#include "Host/DevTools/PipeProcess.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
    // How long a program gets to leave by itself once its input is closed.
    constexpr std::uint32_t kGraceMs = 2000;

    // Reads errno as it is now, so it must come straight after the failing call; Start copies
    // posix_spawn's returned error into errno for the same reason.
    std::string ErrnoText(const char* what)
    {
        return std::string(what) + ": " + std::strerror(errno);
    }

    // A descriptor above the ones a child is given (0-4), closed on exec.
    int HighDescriptor(int fd)
    {
        // F_DUPFD_CLOEXEC gives the lowest free descriptor at or above 10, close-on-exec. The
        // original is closed even when the duplicate fails, and -1 is then returned. Without the
        // move, a pipe end that happened to be 3 could be overwritten by the dup2 onto 3 before
        // its own dup2 onto 4 ran.
        const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
        close(fd);
        return high;
    }

    // Loops because write may take only part of the bytes, and retries after EINTR. Any other
    // error gives false, including EPIPE once the reader has gone, since SIGPIPE is ignored.
    bool WriteAll(int fd, std::string_view bytes)
    {
        while (!bytes.empty())
        {
            const ssize_t written = write(fd, bytes.data(), bytes.size());
            if (written < 0)
            {
                if (errno == EINTR)
                {
                    continue;
                }
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    // Returns read's result: the byte count, 0 at end of file once every write end is closed, or
    // -1 with errno for any error other than EINTR.
    std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size)
    {
        for (;;)
        {
            const ssize_t got = read(fd, buffer, size);
            if (got >= 0 || errno != EINTR)
            {
                return got;
            }
        }
    }

    class LinuxPipeProcess final : public host::devtools::PipeProcess
    {
    public:
        LinuxPipeProcess(pid_t pid, int input, int output) : pid_(pid), input_(input), output_(output) {}

        // The output is closed only here, so Read still drains what the program wrote after End
        // has run.
        ~LinuxPipeProcess() override
        {
            End();
            if (output_ >= 0)
            {
                close(output_);
            }
        }

        // Closing the input lets a program that reads to end of file leave by itself; worst case
        // about 6 s. The group-wide SIGKILL is sent even after the leader exited, since members
        // may outlive it.
        void End() override
        {
            CloseInput();
            if (Wait(kGraceMs) < 0)
            {
                Terminate();
                Wait(kGraceMs);
            }
            // Whatever it started in its group goes with it.
            kill(-pid_, SIGKILL);
            if (!exited_)
            {
                kill(pid_, SIGKILL);
                Wait(kGraceMs);
            }
        }

        // Fails once CloseInput has set input_ to -1.
        bool Write(std::string_view bytes) override
        {
            return input_ >= 0 && WriteAll(input_, bytes);
        }

        std::ptrdiff_t Read(char* buffer, std::size_t size) override
        {
            return ReadSome(output_, buffer, size);
        }

        void CloseInput() override
        {
            if (input_ >= 0)
            {
                close(input_);
                input_ = -1;
            }
        }

        // No signal once the pid has been reaped, because the number may by then belong to another
        // process.
        void Terminate() override
        {
            if (!exited_)
            {
                kill(-pid_, SIGTERM);
                kill(pid_, SIGTERM);
            }
        }

        // Polls waitpid every 10 ms until the program is reaped or the deadline passes; -1 means
        // timeout or a waitpid error. The code is the exit status, or 128 plus the signal (SIGKILL
        // gives 137). After reaping, the cached code is returned at once; Wait(0) checks exactly
        // once.
        std::int32_t Wait(std::uint32_t milliseconds) override
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
            while (!exited_)
            {
                int status = 0;
                const pid_t done = waitpid(pid_, &status, WNOHANG);
                if (done == pid_)
                {
                    exited_ = true;
                    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                    break;
                }
                if (done < 0 || std::chrono::steady_clock::now() >= deadline)
                {
                    return -1;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return exitCode_;
        }

        std::int64_t Id() const override
        {
            return pid_;
        }

    private:
        pid_t pid_;
        int input_;
        int output_;
        bool exited_ = false;
        std::int32_t exitCode_ = -1;
    };

    // The program's side: input_ came from descriptor 3, output_ from 4.
    class LinuxParentPipe final : public host::devtools::ParentPipe
    {
    public:
        LinuxParentPipe(int input, int output) : input_(input), output_(output) {}
        ~LinuxParentPipe() override
        {
            close(input_);
            close(output_);
        }
        bool Write(std::string_view bytes) override
        {
            return WriteAll(output_, bytes);
        }
        std::ptrdiff_t Read(char* buffer, std::size_t size) override
        {
            return ReadSome(input_, buffer, size);
        }

    private:
        int input_;
        int output_;
    };
}

std::unique_ptr<host::devtools::PipeProcess> host::devtools::PipeProcess::Start(
    const std::filesystem::path& program, const std::vector<std::string>& arguments, std::string_view,
    std::string& error)
{
    // toChild: we write [1], the program reads [0] as 3; fromChild: the
    // program writes [1] as 4, we read [0].
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps these ends out of every spawned program; only the dup2 copies at 3 and 4
    // survive exec, because dup2 clears the flag on the copy.
    if (pipe2(toChild, O_CLOEXEC) != 0)
    {
        error = ErrnoText("pipe");
        return nullptr;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0)
    {
        error = ErrnoText("pipe");
        close(toChild[0]);
        close(toChild[1]);
        return nullptr;
    }
    for (int* fd : {&toChild[0], &toChild[1], &fromChild[0], &fromChild[1]})
    {
        *fd = HighDescriptor(*fd);
    }
    // A program that stops reading must not end us with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 3);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 4);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that ending it ends what it started too.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default for the
    // program.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    // argv[0] is the program path. argv points into argumentTexts, which must not change until
    // posix_spawn has run.
    std::vector<std::string> argumentTexts;
    argumentTexts.push_back(program.string());
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argumentTexts)
    {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno. No PATH search, and the
    // environment is passed on unchanged.
    const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The program's ends are closed here in either case; while we held fromChild[1], our reads
    // would never reach end of file.
    close(toChild[0]);
    close(fromChild[1]);
    if (result != 0)
    {
        errno = result;
        error = ErrnoText(("cannot start " + program.string()).c_str());
        close(toChild[1]);
        close(fromChild[0]);
        return nullptr;
    }
    return std::make_unique<LinuxPipeProcess>(pid, toChild[1], fromChild[0]);
}

std::unique_ptr<host::devtools::ParentPipe> host::devtools::ParentPipe::Open(const std::vector<std::string>&,
                                                                                std::string_view, std::string& error)
{
    // F_GETFD fails only on a descriptor that is not open.
    if (fcntl(3, F_GETFD) < 0 || fcntl(4, F_GETFD) < 0)
    {
        error = "the pipe descriptors 3 and 4 are not open";
        return nullptr;
    }
    // Moving 3 and 4 up, close-on-exec, keeps them out of anything this process starts and frees 3
    // and 4.
    const int input = HighDescriptor(3);
    const int output = HighDescriptor(4);
    if (input < 0 || output < 0)
    {
        error = ErrnoText("dup");
        return nullptr;
    }
    signal(SIGPIPE, SIG_IGN);
    return std::make_unique<LinuxParentPipe>(input, output);
}
