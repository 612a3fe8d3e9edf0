// raw_cmdline.exe PROGRAM COMMAND-LINE
// Starts PROGRAM on COMMAND-LINE exactly as given, argument 0 included, waits
// for it and exits with its exit code; standard input, output and error are
// passed on. The Wine leg of the end-to-end table uses it for command lines
// that no shell would build: odd quoting, text after a quoted argument 0.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 3) {
        std::fputs("usage: raw_cmdline PROGRAM COMMAND-LINE\n", stderr);
        return 2;
    }
    std::wstring line(argv[2]);  // CreateProcessW may write to it
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (CreateProcessW(argv[1], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child) == 0) {
        std::fprintf(stderr, "raw_cmdline: cannot start the program (error %lu)\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    return static_cast<int>(status);
}
