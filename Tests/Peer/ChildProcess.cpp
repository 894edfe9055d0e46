/*
 * Starts a program with its standard input, output and error on pipes, so a test can feed it
 * input, read its output line by line against a deadline, signal it and wait for it. ReadLine
 * keeps any bytes past the last line in pending_, and RestOfOutput returns those ahead of
 * everything still unread. Wait is the only place that marks the child as ended; otherwise the
 * destructor kills and reaps it. RunProgram writes the input, closes it so the program sees end of
 * file, waits, and collects output and errors only when the program exited in time.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
    // Loops until read returns 0 or fails with something other than EINTR. It therefore blocks
    // until every writer of the pipe has closed it.
    std::string ReadAll(int fd)
    {
        std::string text;
        char buffer[4096];
        for (;;)
        {
            const ssize_t got = read(fd, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
            {
                continue;
            }
            if (got <= 0)
            {
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments)
{
    int in[2];
    int out[2];
    int err[2];
    // O_CLOEXEC keeps these pipe ends out of the child except for the ones duplicated onto
    // descriptors 0, 1 and 2.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    {
        throw std::runtime_error("cannot make pipes");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // argv[0] is used as the program's path. posix_spawn does not search PATH, so it must name the
    // file directly.
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends, so its reads see end of file once the child exits.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
    if (spawned != 0)
    {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
}

ChildProcess::~ChildProcess()
{
    if (!ended_)
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {input_, output_, errors_})
    {
        if (fd >= 0)
        {
            close(fd);
        }
    }
}

void ChildProcess::WriteInput(const std::string& bytes)
{
    // A single write is made, and a partial write counts as a failure.
    if (write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    {
        throw std::runtime_error("cannot write to the program's input");
    }
}

void ChildProcess::CloseInput()
{
    close(input_);
    input_ = -1;
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        // Whole lines already buffered are returned before the pipe is read again.
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos)
        {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{output_, POLLIN, 0};
        // The time left is recomputed each round. A poll timeout or error returns no line, and any
        // partial line stays in pending_.
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0)
        {
            return std::nullopt;
        }
        char buffer[512];
        const ssize_t got = read(output_, buffer, sizeof(buffer));
        if (got <= 0)
        {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

void ChildProcess::Signal(int signal)
{
    kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;)
    {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
        {
            ended_ = true;
            // A child ended by a signal, including one killed after a timeout, reports -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ChildProcess::RestOfOutput()
{
    std::string rest = pending_ + ReadAll(output_);
    pending_.clear();
    return rest;
}

std::string ChildProcess::Errors()
{
    return ReadAll(errors_);
}

ProgramResult RunProgram(const std::vector<std::string>& arguments, const std::string& input,
                         std::chrono::milliseconds timeout)
{
    ChildProcess child(arguments);
    if (!input.empty())
    {
        child.WriteInput(input);
    }
    child.CloseInput();
    ProgramResult result;
    result.exitCode = child.Wait(timeout);
    // After a timeout nothing is read, since reading would block on a child that is still running.
    // The destructor then kills it.
    if (result.exitCode)
    {
        result.output = child.RestOfOutput();
        result.errors = child.Errors();
    }
    return result;
}
