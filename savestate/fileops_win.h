// The Windows file layer behind FileOps::system(): UTF-16 paths and the …W
// calls throughout, positional reads and writes through an OVERLAPPED offset.
// The system calls sit in a table that tests can fill with their own, to see
// or fake what Wine does not do as Windows does.
#pragma once

#include <windows.h>

#include <functional>

#include "fileops.h"

namespace quorvane {

struct WinCalls {
    std::function<HANDLE(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                         DWORD flags)>
        createFile;
    std::function<DWORD(HANDLE file)> getFileType;
    std::function<BOOL(HANDLE file, BY_HANDLE_FILE_INFORMATION* info)> getFileInformation;
    std::function<BOOL(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size)>
        getFileInformationEx;
    std::function<BOOL(HANDLE file, void* buffer, DWORD count, DWORD* done, OVERLAPPED* at)>
        readFile;
    std::function<BOOL(HANDLE file, const void* buffer, DWORD count, DWORD* done, OVERLAPPED* at)>
        writeFile;
    std::function<BOOL(HANDLE file)> flushFileBuffers;
    std::function<BOOL(HANDLE file)> closeHandle;

    static const WinCalls& system();
};

// FileOps made of the given calls.
FileOps windowsFileOps(const WinCalls& calls);

// What a path names by its form alone: "a pipe" or "a mailslot" for those
// namespaces, "a device" for a reserved device name (NUL, COM1, LPT1,
// con.st0), else empty.
std::string kindByName(const std::wstring& path);

// The run-time error family's number for a GetLastError() code, with the
// system's own text.
Error errorFromWin32(unsigned long code);

}  // namespace quorvane
