// raw_cmdline.exe PROGRAM COMMAND-LINE [dead-stdout]
// Starts PROGRAM on COMMAND-LINE exactly as given, argument 0 included, waits
// for it and exits with its exit code; standard input, output and error are
// passed on. The Wine leg of the end-to-end table uses it for command lines
// that no shell would build: odd quoting, text after a quoted argument 0.
// With dead-stdout, PROGRAM's standard output is instead a Windows pipe
// whose read end is closed before it starts, as when the program after a
// `|` of cmd has ended: every write to it fails with ERROR_NO_DATA.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t* argv[])
{
    const bool dead_stdout = argc == 4 && std::wcscmp(argv[3], L"dead-stdout") == 0;
    if (argc != 3 && !dead_stdout) {
        std::fputs("usage: raw_cmdline PROGRAM COMMAND-LINE [dead-stdout]\n", stderr);
        return 2;
    }
    std::wstring line(argv[2]);  // CreateProcessW may write to it
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE pipe_write = nullptr;
    if (dead_stdout) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE pipe_read = nullptr;
        if (CreatePipe(&pipe_read, &pipe_write, &inherited, 0) == 0) {
            std::fprintf(stderr, "raw_cmdline: cannot make a pipe (error %lu)\n", GetLastError());
            return 2;
        }
        CloseHandle(pipe_read);
        start.hStdOutput = pipe_write;
    }
    PROCESS_INFORMATION child{};
    if (CreateProcessW(argv[1], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child) == 0) {
        std::fprintf(stderr, "raw_cmdline: cannot start the program (error %lu)\n", GetLastError());
        return 2;
    }
    if (pipe_write != nullptr)
        CloseHandle(pipe_write);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    return static_cast<int>(status);
}
