#include "fileops_win.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

namespace quorvane {
namespace {

HANDLE toHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

std::string utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size : 0, '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    }
    return result;
}

// The system's own text for an error code, without its closing full stop.
std::string systemText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? utf8(buffer, int(length)) : std::string();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    return text.empty() ? "Windows error " + std::to_string(code) : text;
}

Error lastError() { return errorFromWin32(GetLastError()); }

DWORD accessFor(OpenMode mode) {
    switch (mode) {
        case OpenMode::read:
            return GENERIC_READ;
        case OpenMode::write:
            return GENERIC_WRITE;
        case OpenMode::look:
            break;
    }
    return 0;  // its attributes only
}

OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED position{};
    position.Offset = DWORD(std::uint64_t(offset) & 0xFFFFFFFFu);
    position.OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
    return position;
}

std::optional<Error> writeAt(const WinCalls& calls, HANDLE file, std::int64_t offset,
                             std::uint8_t byte) {
    OVERLAPPED position = at(offset);
    DWORD written = 0;
    if (!calls.writeFile(file, &byte, 1, &written, &position)) return lastError();
    if (written != 1) return errorFromWin32(ERROR_WRITE_FAULT);
    return std::nullopt;
}

std::int64_t joined(DWORD high, DWORD low) {
    return std::int64_t((std::uint64_t(high) << 32) | low);
}

// A file has a name on its volume. A whole volume or disk (\\.\C:,
// \\.\PhysicalDrive0) opens as a disk file too, but has none.
bool namedOnItsVolume(const WinCalls& calls, HANDLE file) {
    struct {
        FILE_NAME_INFO info;
        wchar_t rest[16];
    } name{};
    if (calls.getFileInformationEx(file, FileNameInfo, &name, sizeof name)) {
        return name.info.FileNameLength > 0;
    }
    return GetLastError() == ERROR_MORE_DATA;  // a name longer than the buffer
}

Result<FileInfo> infoOf(const WinCalls& calls, HANDLE file) {
    switch (calls.getFileType(file)) {
        case FILE_TYPE_DISK:
            break;
        case FILE_TYPE_CHAR:
            return FileInfo{"a device", {}};
        case FILE_TYPE_PIPE:
            return FileInfo{"a pipe", {}};
        default:
            return FileInfo{"a special file", {}};
    }
    if (!namedOnItsVolume(calls, file)) return FileInfo{"a disk or volume", {}};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!calls.getFileInformation(file, &info)) return lastError();
    const bool directory = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // File indexes on NTFS, FAT and exFAT stay with their file while it exists.
    return FileInfo{
        directory ? "a directory" : "",
        {info.dwVolumeSerialNumber, std::uint64_t(joined(info.nFileIndexHigh, info.nFileIndexLow)),
         joined(info.nFileSizeHigh, info.nFileSizeLow),
         joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime),
         Numbering::kept, info.nNumberOfLinks}};
}

std::wstring lowered(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(std::towlower(c));
    return text;
}

}  // namespace

std::string kindByName(const std::wstring& path) {
    std::wstring name = lowered(path);
    std::replace(name.begin(), name.end(), L'/', L'\\');
    for (const wchar_t* prefix : {L"\\\\.\\pipe\\", L"\\\\?\\pipe\\"}) {
        if (name.rfind(prefix, 0) == 0) return "a pipe";
    }
    for (const wchar_t* prefix : {L"\\\\.\\mailslot\\", L"\\\\?\\mailslot\\"}) {
        if (name.rfind(prefix, 0) == 0) return "a mailslot";
    }
    // The last component without its extension and the blanks before it.
    std::wstring stem = name.substr(name.find_last_of(L"\\:") + 1);
    stem = stem.substr(0, stem.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (const wchar_t* device : {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"}) {
        if (stem == device) return "a device";
    }
    const bool numbered = stem.size() == 4 &&
                          (stem.rfind(L"com", 0) == 0 || stem.rfind(L"lpt", 0) == 0) &&
                          stem[3] >= L'1' && stem[3] <= L'9';
    return numbered ? "a device" : "";
}

Error errorFromWin32(unsigned long code) {
    int number = kErrDeviceIo;
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_FILENAME_EXCED_RANGE:  // no file can have that name
            number = kErrFileNotFound;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_CANT_ACCESS_FILE:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            number = kErrPermissionDenied;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_FILE_TOO_LARGE:
            number = kErrDiskFull;
            break;
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
        case ERROR_BAD_PATHNAME:
        case ERROR_CANT_RESOLVE_FILENAME:  // too many links
        case ERROR_PIPE_BUSY:
            number = kErrPathFileAccess;
            break;
        default:
            break;
    }
    return {number, systemText(DWORD(code))};
}

const WinCalls& WinCalls::system() {
    static const WinCalls calls{
        [](const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
            return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
        },
        [](HANDLE file) { return GetFileType(file); },
        [](HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
            return GetFileInformationByHandle(file, info);
        },
        [](HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size) {
            return GetFileInformationByHandleEx(file, kind, info, size);
        },
        [](HANDLE file, void* buffer, DWORD count, DWORD* done, OVERLAPPED* position) {
            return ReadFile(file, buffer, count, done, position);
        },
        [](HANDLE file, const void* buffer, DWORD count, DWORD* done, OVERLAPPED* position) {
            return WriteFile(file, buffer, count, done, position);
        },
        [](HANDLE file) { return FlushFileBuffers(file); },
        [](HANDLE file) { return CloseHandle(file); },
    };
    return calls;
}

FileOps windowsFileOps(const WinCalls& calls) {
    FileOps ops;
    // Looking at a pipe or a device through the system opens it as well, so
    // they are told by name; the open handle's type decides the rest.
    // File indexes stay with their files here, so another file behind the
    // name shows by its index: whether the name is a link needs no look.
    ops.kindAt = [](const Path& path) -> Result<PathKind> {
        return PathKind{kindByName(path), false};
    };
    ops.open = [calls](const Path& path, OpenMode mode) -> Result<FileHandle> {
        // Shared for reading, writing and deleting, so that an emulator
        // holding the file open neither blocks us nor is blocked. Backup
        // semantics let a folder open, to be refused as one.
        const HANDLE file = calls.createFile(
            path.c_str(), accessFor(mode), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS);
        if (file == INVALID_HANDLE_VALUE) return lastError();
        return reinterpret_cast<FileHandle>(file);
    };
    ops.info = [calls](FileHandle file) { return infoOf(calls, toHandle(file)); };
    ops.readByte = [calls](FileHandle file,
                           std::int64_t offset) -> Result<std::optional<std::uint8_t>> {
        OVERLAPPED position = at(offset);
        std::uint8_t byte = 0;
        DWORD read = 0;
        if (!calls.readFile(toHandle(file), &byte, 1, &read, &position)) {
            if (GetLastError() == ERROR_HANDLE_EOF) return std::optional<std::uint8_t>();
            return lastError();
        }
        if (read == 0) return std::optional<std::uint8_t>();
        return std::optional<std::uint8_t>(byte);
    };
    ops.writeByte = [calls](FileHandle file, std::int64_t offset, std::uint8_t byte) {
        return writeAt(calls, toHandle(file), offset, byte);
    };
    ops.reserve = [calls](FileHandle file, std::int64_t current,
                          std::int64_t size) -> std::optional<Error> {
        if (current >= size) return std::nullopt;
        // A zero as the new last byte grows the file in one step; unlike
        // setting its end it can never shorten a file another program grew.
        return writeAt(calls, toHandle(file), size - 1, 0);
    };
    ops.flush = [calls](FileHandle file) -> std::optional<Error> {
        if (!calls.flushFileBuffers(toHandle(file))) return lastError();
        return std::nullopt;
    };
    ops.close = [calls](FileHandle file) -> std::optional<Error> {
        if (!calls.closeHandle(toHandle(file))) return lastError();
        return std::nullopt;
    };
    return ops;
}

const FileOps& FileOps::system() {
    static const FileOps ops = windowsFileOps(WinCalls::system());
    return ops;
}

Path nativePath(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size > 0 ? size : 0, L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

std::string pathText(const Path& path) {
    return utf8(path.c_str(), int(path.size()));
}

// Windows has no file-size limit signal: a write that meets a limit fails.
void reportFileSizeLimitAsError() {}

std::vector<std::string> commandLineArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(utf8(arguments[i], int(std::wcslen(arguments[i]))));
    }
    LocalFree(arguments);
    // What the program prints is UTF-8 as well; a console shows it as such.
    SetConsoleOutputCP(CP_UTF8);
    return result;
}

}  // namespace quorvane
