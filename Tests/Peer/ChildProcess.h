#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A program run by a test, with its standard input, output and error on pipes.
class ChildProcess
{
public:
    explicit ChildProcess(const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void WriteInput(const std::string& bytes);
    void CloseInput();
    // The next line of its standard output; nothing at its end or after `timeout`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    void Signal(int signal);
    // Its exit code once it ended (-1 when a signal ended it); it is killed
    // and nothing answered when it runs longer than `timeout`.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // Everything left on standard output and standard error (after Wait).
    std::string RestOfOutput();
    std::string Errors();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string pending_;
    bool ended_ = false;
};

// Runs a program to its end with `input` on its standard input.
struct ProgramResult
{
    std::optional<int> exitCode;
    std::string output;
    std::string errors;
};
ProgramResult RunProgram(const std::vector<std::string>& arguments, const std::string& input = "",
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));
