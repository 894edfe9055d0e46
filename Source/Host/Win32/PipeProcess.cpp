/*
 * Starts a helper program joined to the caller by two anonymous pipes, and lets the started
 * program find its ends again. Start passes the child's handle values in a --switch=INPUT,OUTPUT
 * argument, limits inheritance to those handles and standard error, and launches the child
 * suspended so it joins a kill-on-close job first. Win32PipeProcess owns the parent's ends and the
 * process handle; ParentPipe::Open parses the argument in the child.
 */
#include "Host/DevTools/PipeProcess.h"

#include <windows.h>

#include <cstdlib>

namespace
{
    // How long a program gets to leave by itself once its input is closed.
    constexpr DWORD kGraceMs = 2000;

    std::wstring Widen(std::string_view utf8)
    {
        // An empty input returns early, since MultiByteToWideChar reports failure for a zero
        // length.
        if (utf8.empty())
        {
            return {};
        }
        const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        std::wstring result(static_cast<std::size_t>(size), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), size);
        return result;
    }

    // One argument as CommandLineToArgvW reads it back.
    void AppendQuoted(std::wstring& commandLine, const std::wstring& argument)
    {
        if (!commandLine.empty())
        {
            commandLine.push_back(L' ');
        }
        // A non-empty argument without whitespace or quotes goes in unchanged; an empty one still
        // gets quotes so that it is not lost.
        if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        {
            commandLine += argument;
            return;
        }
        commandLine.push_back(L'"');
        // Backslashes are counted rather than written, because only a following quote changes
        // them: before a quote each is doubled and the quote escaped; for example a\"b is written
        // as "a\\\"b".
        std::size_t backslashes = 0;
        for (wchar_t c : argument)
        {
            if (c == L'\\')
            {
                ++backslashes;
                continue;
            }
            if (c == L'"')
            {
                commandLine.append(backslashes * 2 + 1, L'\\');
            }
            else
            {
                commandLine.append(backslashes, L'\\');
            }
            backslashes = 0;
            commandLine.push_back(c);
        }
        commandLine.append(backslashes * 2, L'\\');
        commandLine.push_back(L'"');
    }

    std::string ErrorText(const char* what)
    {
        // Reads GetLastError itself, so it must run before any other call that could change the
        // error; Start restores the launch error with SetLastError for this reason.
        return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
    }

    // Every program started here runs in this job, which ends with our
    // process: the game (or uihost) never leaves an engine behind.
    HANDLE ChildrenJob()
    {
        // Created once, on first use; the handle stays open until the process ends, and closing it
        // then kills every assigned child. When creation fails it is null and Start skips the
        // assignment.
        static const HANDLE job = [] {
            HANDLE created = CreateJobObjectW(nullptr, nullptr);
            if (created != nullptr)
            {
                JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
                limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
                SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits);
            }
            return created;
        }();
        return job;
    }

    bool WriteAll(HANDLE handle, std::string_view bytes)
    {
        while (!bytes.empty())
        {
            DWORD written = 0;
            // WriteFile on a pipe may write fewer bytes than asked, so the loop sends whatever is
            // left.
            if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            {
                return false;
            }
            bytes.remove_prefix(written);
        }
        return true;
    }

    std::ptrdiff_t ReadSome(HANDLE handle, char* buffer, std::size_t size)
    {
        DWORD got = 0;
        if (!ReadFile(handle, buffer, static_cast<DWORD>(size), &got, nullptr))
        {
            // A broken pipe means the other end has closed, reported as 0 like end of file; any
            // other failure gives -1.
            return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
        }
        return static_cast<std::ptrdiff_t>(got);
    }

    class Win32PipeProcess final : public host::devtools::PipeProcess
    {
    public:
        Win32PipeProcess(HANDLE process, HANDLE input, HANDLE output) : process_(process), input_(input), output_(output)
        {
        }

        ~Win32PipeProcess() override
        {
            End();
            CloseHandle(output_);
            CloseHandle(process_);
        }

        bool Write(std::string_view bytes) override
        {
            return input_ != nullptr && WriteAll(input_, bytes);
        }

        std::ptrdiff_t Read(char* buffer, std::size_t size) override
        {
            return ReadSome(output_, buffer, size);
        }

        void CloseInput() override
        {
            if (input_ != nullptr)
            {
                CloseHandle(input_);
                input_ = nullptr;
            }
        }

        void Terminate() override
        {
            TerminateProcess(process_, 1);
        }

        void End() override
        {
            // Closing standard input tells the child to finish; a child still running after
            // kGraceMs is killed and waited for once more.
            CloseInput();
            if (Wait(kGraceMs) < 0)
            {
                Terminate();
                Wait(kGraceMs);
            }
        }

        std::int32_t Wait(std::uint32_t milliseconds) override
        {
            // A timeout and a failed wait both give -1, which is how End recognises a child that
            // is still running.
            if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0)
            {
                return -1;
            }
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            // The top bit is masked off so that an exit code such as 0xC0000005 becomes 0x40000005
            // and cannot be taken for the -1 timeout result.
            return static_cast<std::int32_t>(code & 0x7FFFFFFF);
        }

        std::int64_t Id() const override
        {
            return GetProcessId(process_);
        }

    private:
        HANDLE process_;
        HANDLE input_;
        HANDLE output_;
    };

    class Win32ParentPipe final : public host::devtools::ParentPipe
    {
    public:
        Win32ParentPipe(HANDLE input, HANDLE output) : input_(input), output_(output) {}
        ~Win32ParentPipe() override
        {
            CloseHandle(input_);
            CloseHandle(output_);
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
        HANDLE input_;
        HANDLE output_;
    };

    HANDLE HandleFromText(const std::string& text)
    {
        char* end = nullptr;
        // Handle values travel as decimal text; text with no leading number gives null, which Open
        // rejects.
        const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
        if (end == text.c_str())
        {
            return nullptr;
        }
        return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
    }
}

std::unique_ptr<host::devtools::PipeProcess> host::devtools::PipeProcess::Start(
    const std::filesystem::path& program, const std::vector<std::string>& arguments, std::string_view pipeSwitch,
    std::string& error)
{
    // Both pipes start with inheritable ends; the parent's ends are made non-inheritable just
    // after.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childInput = nullptr;
    HANDLE ourInput = nullptr;
    HANDLE ourOutput = nullptr;
    HANDLE childOutput = nullptr;
    if (!CreatePipe(&childInput, &ourInput, &inheritable, 0))
    {
        error = ErrorText("CreatePipe");
        return nullptr;
    }
    if (!CreatePipe(&ourOutput, &childOutput, &inheritable, 0))
    {
        error = ErrorText("CreatePipe");
        CloseHandle(childInput);
        CloseHandle(ourInput);
        return nullptr;
    }
    // Our ends stay ours.
    SetHandleInformation(ourInput, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(ourOutput, HANDLE_FLAG_INHERIT, 0);

    std::wstring commandLine;
    AppendQuoted(commandLine, program.wstring());
    for (const std::string& argument : arguments)
    {
        AppendQuoted(commandLine, Widen(argument));
    }
    // For example, with pipeSwitch pipe and handles 0x1A4 and 0x1B0 this adds --pipe=420,432;
    // inherited handles keep their values in the child, so Open can use the numbers as they are.
    AppendQuoted(commandLine, Widen("--" + std::string(pipeSwitch) + "=" +
                                    std::to_string(reinterpret_cast<std::uintptr_t>(childInput)) + "," +
                                    std::to_string(reinterpret_cast<std::uintptr_t>(childOutput))));

    // Only the pipe ends (and our standard error, where the engine logs) are
    // inherited, not every inheritable handle the game has.
    std::vector<HANDLE> inherited{childInput, childOutput};
    // Standard error is duplicated as an inheritable copy, leaving the flag on the game's own
    // handle unchanged; without one the child gets no standard error.
    HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE inheritedError = nullptr;
    if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), standardError, GetCurrentProcess(), &inheritedError, 0, TRUE,
                        DUPLICATE_SAME_ACCESS))
    {
        inherited.push_back(inheritedError);
    }
    SIZE_T attributeSize = 0;
    // This first call only reports the size needed for a list with one attribute.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::vector<char> attributeStorage(attributeSize);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeStorage.data());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    if (InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize) &&
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                  inherited.size() * sizeof(HANDLE), nullptr, nullptr))
    {
        // If the list cannot be built, lpAttributeList stays null and, because bInheritHandles is
        // TRUE, the child inherits every inheritable handle.
        startup.lpAttributeList = attributes;
    }
    if (inheritedError != nullptr)
    {
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdError = inheritedError;
    }

    PROCESS_INFORMATION information{};
    // CREATE_SUSPENDED keeps the child from running, or starting children of its own, before it is
    // in the job.
    const BOOL started = CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                       EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                                       nullptr, &startup.StartupInfo, &information);
    const DWORD startError = GetLastError();
    if (startup.lpAttributeList != nullptr)
    {
        DeleteProcThreadAttributeList(attributes);
    }
    // The child holds its own copies now; the parent's copies must close or the parent would never
    // see a broken pipe once the child exits.
    CloseHandle(childInput);
    CloseHandle(childOutput);
    if (inheritedError != nullptr)
    {
        CloseHandle(inheritedError);
    }
    if (!started)
    {
        SetLastError(startError);
        const std::u8string name = program.u8string();
        error = ErrorText(("cannot start " + std::string(name.begin(), name.end())).c_str());
        CloseHandle(ourInput);
        CloseHandle(ourOutput);
        return nullptr;
    }
    if (HANDLE job = ChildrenJob())
    {
        AssignProcessToJobObject(job, information.hProcess);
    }
    ResumeThread(information.hThread);
    CloseHandle(information.hThread);
    return std::make_unique<Win32PipeProcess>(information.hProcess, ourInput, ourOutput);
}

std::unique_ptr<host::devtools::ParentPipe> host::devtools::ParentPipe::Open(
    const std::vector<std::string>& arguments, std::string_view pipeSwitch, std::string& error)
{
    const std::string prefix = "--" + std::string(pipeSwitch) + "=";
    for (const std::string& argument : arguments)
    {
        // Only arguments that start with the prefix count; the first match decides, and a
        // malformed value ends the search with the same error as a missing argument.
        if (argument.compare(0, prefix.size(), prefix) != 0)
        {
            continue;
        }
        const std::string value = argument.substr(prefix.size());
        const std::size_t comma = value.find(',');
        if (comma == std::string::npos)
        {
            break;
        }
        HANDLE input = HandleFromText(value.substr(0, comma));
        HANDLE output = HandleFromText(value.substr(comma + 1));
        if (input == nullptr || output == nullptr)
        {
            break;
        }
        // Not handed on to the engine.
        SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
        return std::make_unique<Win32ParentPipe>(input, output);
    }
    error = "no " + prefix + "INPUT,OUTPUT argument";
    return nullptr;
}
