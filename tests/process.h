// Runs a program to its end and keeps what it said, for the tests of whole
// programs on every system: its arguments as UTF-8 (on POSIX any bytes), its
// output as the bytes it wrote, lines ended with LF.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#endif

#include "fileops.h"

// Returned as it is built, code -1 and no output, whenever a pipe cannot be made or the program
// cannot be started.
struct Run {
    int code = -1;  // -1: it did not end normally
    std::string out;
    std::string err;
};

// On Windows these entries are set in this process's own environment only while the child is
// created, then removed again; on POSIX they are set in the child after fork.
struct RunOptions {
    std::vector<std::pair<std::string, std::string>> environment;  // added to this process's
    std::function<void()> inChild;  // POSIX: runs in the child just before the program starts
};

namespace process_detail {

// Windows ends the lines of text output with CR LF; the tests compare lines.
inline std::string lines(std::string text) {
    // Only CR directly followed by LF is dropped, so "a\r\nb" becomes "a\nb", while a lone CR, or
    // one at the very end, stays.
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        result += text[i];
    }
    return result;
}

#ifdef _WIN32
// One argument as CommandLineToArgvW reads it back.
inline std::wstring quoted(const std::wstring& argument) {
    // An empty argument must be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring result = L"\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t slashes = 0;
        while (i < argument.size() && argument[i] == L'\\') ++i, ++slashes;
        if (i == argument.size()) {
            result.append(slashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"') {
            result.append(slashes * 2 + 1, L'\\');
        } else {
            result.append(slashes, L'\\');
        }
        result += argument[i];
    }
    return result + L"\"";
}

inline std::string readAll(HANDLE pipe) {
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    // The loop ends when ReadFile fails, as it does once every write end of the pipe is closed, or
    // when it reads nothing.
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}
#endif

}  // namespace process_detail

inline Run runProcess(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const RunOptions& options = {}) {
    using namespace process_detail;
#ifdef _WIN32
    std::wstring line = quoted(program.native());
    for (const std::string& argument : arguments)
        line += L" " + quoted(quorvane::nativePath(argument));
    for (const auto& [name, value] : options.environment) {
        SetEnvironmentVariableW(quorvane::nativePath(name).c_str(),
                                quorvane::nativePath(value).c_str());
    }
    // The pipes are made inheritable so that the child receives the write ends; the read ends are
    // then taken out of the inheritance.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0))
        return {};
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION started{};
    // CreateProcessW may change the command line it is given, hence a writable buffer and not a
    // constant string.
    const BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &started);
    // This process's copies of the write ends must close, or readAll would never see the end of
    // output after the child exits.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    for (const auto& [name, value] : options.environment) {
        SetEnvironmentVariableW(quorvane::nativePath(name).c_str(), nullptr);
    }
    if (!ok) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        return {};
    }
    Run run;
    // Standard error is drained on its own thread while standard output is read here, so a child
    // that fills one pipe while the other is being read does not stall both.
    std::thread errors([&] { run.err = lines(readAll(errRead)); });
    run.out = lines(readAll(outRead));
    errors.join();
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(started.hProcess, &code);
    run.code = int(code);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
#else
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // After dup2, all four pipe descriptors are closed, so the child keeps only its standard
        // output and error on them.
        for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (options.inChild) options.inChild();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and the buffered output
        // copied from the parent.
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Run run;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    // Runs until both pipes reach their end: a read of zero bytes or an error closes that pipe and
    // sets its descriptor to -1, which poll then skips. A failed poll is tried again.
    for (int open = 2; open > 0;) {
        if (poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, std::size_t(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
#endif
}
