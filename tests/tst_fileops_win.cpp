// The Windows file layer: error numbers from GetLastError(), sharing with a
// program that holds the save state open, UTF-16 names, and what is not a
// regular file.
#include <doctest/doctest.h>
#include <windows.h>

#include "fileops_win.h"
#include "fixtures.h"
#include "statefile.h"

using namespace quorvane;
using fixtures::Bytes;
using fixtures::local;
using fixtures::makeState;
using fixtures::readFile;
using fixtures::TempDir;
using fixtures::writeFile;
namespace fs = std::filesystem;

namespace quorvane {
inline std::ostream& operator<<(std::ostream& out, const Values& values) {
    out << '{';
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << int(values[i]);
    return out << '}';
}
}  // namespace quorvane

namespace {

// Load and Save of `file` through `ops`: both refused as not a regular file
// but `kind`, the file untouched; or, for no kind, both done.
void checkRefusedAs(const FileOps& ops, const fs::path& file, const std::string& kind) {
    const Bytes before = readFile(file);
    const auto loaded = loadState(file, ops);
    const auto saved = saveValues(file, Values{1, 2, 3, 4, 5}, {}, ops);
    if (kind.empty()) {
        CHECK((loaded.ok() && saved.ok()));
        return;
    }
    REQUIRE((!loaded.ok() && !saved.ok()));
    for (const Error& error : {loaded.error(), saved.error()}) {
        CHECK(error.number == kErrPathFileAccess);
        CHECK(error.text == "It is not a regular file but " + kind);
    }
    CHECK(readFile(file) == before);
}

}  // namespace

TEST_CASE("error numbers") {
    const std::pair<DWORD, int> rows[] = {
        {ERROR_FILE_NOT_FOUND, 53},
        {ERROR_PATH_NOT_FOUND, 53},
        {ERROR_BAD_NETPATH, 53},
        {ERROR_ACCESS_DENIED, 70},
        {ERROR_SHARING_VIOLATION, 70},
        {ERROR_LOCK_VIOLATION, 70},
        {ERROR_WRITE_PROTECT, 70},
        {ERROR_DISK_FULL, 61},
        {ERROR_HANDLE_DISK_FULL, 61},
        {ERROR_INVALID_DRIVE, 53},
        {ERROR_FILENAME_EXCED_RANGE, 53},
        {ERROR_CANT_ACCESS_FILE, 70},
        {ERROR_INVALID_NAME, 75},
        {ERROR_CANT_RESOLVE_FILENAME, 75},
        {ERROR_DIRECTORY, 75},
        {ERROR_CRC, 57},
    };
    for (const auto& [code, number] : rows) {
        INFO("Windows error ", code);
        const Error error = errorFromWin32(code);
        CHECK(error.number == number);
        // The system's own words, without the line end and full stop it brings.
        CHECK(!error.text.empty());
        CHECK(!error.text.ends_with('.'));
        CHECK(error.text.find('\n') == std::string::npos);
    }
}

// Another program holds the save state open for reading and writing.
TEST_CASE("sharing with a program that holds the file") {
    const std::pair<DWORD, bool> rows[] = {
        {FILE_SHARE_READ | FILE_SHARE_WRITE, true},  // an emulator that shares reading and writing
        {FILE_SHARE_READ, false},                    // a program that shares reading only
    };
    for (const auto& [shares, saves] : rows) {
        INFO("the holder shares ", shares);
        TempDir dir;
        const fs::path file = dir / "held.st0";
        const Bytes before = makeState(9000, Values{12, 5, 0, 128, 64});
        REQUIRE(writeFile(file, before));
        const HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, shares,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        REQUIRE(holder != INVALID_HANDLE_VALUE);
        const auto loaded = loadState(file);
        REQUIRE_MESSAGE(loaded.ok(), (loaded.ok() ? std::string() : loaded.error().text));
        CHECK(loaded.value().values == Values{12, 5, 0, 128, 64});
        const auto saved = saveValues(file, Values{1, 2, 3, 4, 5}, loaded.value());
        CloseHandle(holder);
        REQUIRE(saved.ok() == saves);
        if (saves) {
            CHECK(readFile(file) == makeState(9000, Values{1, 2, 3, 4, 5}));
        } else {
            CHECK(saved.error().number == kErrPermissionDenied);
            CHECK(readFile(file) == before);
        }
    }
}

TEST_CASE("names beyond ASCII") {
    for (const std::string& name : fixtures::namesBeyondAscii()) {
        INFO(name);
        TempDir dir;
        const fs::path folder = dir / local(name);
        fs::create_directories(folder);
        const fs::path file = folder / local(name + ".st1");
        REQUIRE(writeFile(file, makeState(9000, Values{7, 6, 5, 4, 3})));
        const auto loaded = loadState(file);
        REQUIRE_MESSAGE(loaded.ok(), (loaded.ok() ? std::string() : loaded.error().text));
        CHECK(loaded.value().values == Values{7, 6, 5, 4, 3});
        CHECK(saveValues(file, Values{1, 2, 3, 4, 5}, loaded.value()).ok());
        CHECK(readFile(file) == makeState(9000, Values{1, 2, 3, 4, 5}));
    }
}

// Refused by name, before any open: opening a pipe would take a waiting
// server's instance, opening a serial port would signal the device.
TEST_CASE("only regular files, told by name") {
    const std::string device = "a device", pipe = "a pipe", mailslot = "a mailslot";
    const std::pair<std::wstring, std::string> rows[] = {
        {L"NUL", device},
        {L"C:\\saves\\con.st0", device},  // a device name with an extension
        {L"COM1", device},
        {L"C:\\saves\\com9.st0", device},
        {L"LPT1", device},
        {L"C:\\saves\\lpt9.st0", device},
        {L"\\\\.\\mailslot\\quorvane-test", mailslot},
        {L"\\\\?\\MAILSLOT\\quorvane-test", mailslot},
        {L"\\\\.\\pipe\\quorvane-test-pipe", pipe},
        {L"//./pipe/quorvane-test-pipe", pipe},
        {L"\\\\?\\PIPE\\quorvane-test-pipe", pipe},
    };
    for (const auto& [target, kind] : rows) {
        INFO(fs::path(target).string());
        CHECK(kindByName(target) == kind);
        // A pipe with a server waiting: one instance for Load, one for Save.
        std::vector<HANDLE> pipes;
        for (int i = 0; i < 2 && kind == pipe; ++i) {
            pipes.push_back(CreateNamedPipeW(target.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 2,
                                             512, 512, 0, nullptr));
            REQUIRE(pipes.back() != INVALID_HANDLE_VALUE);
        }
        const WinCalls& real = WinCalls::system();
        WinCalls calls = real;
        int opens = 0;
        calls.createFile = [&](const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                               DWORD flags) {
            ++opens;
            return real.createFile(path, access, share, disposition, flags);
        };
        const FileOps ops = windowsFileOps(calls);
        const auto loaded = loadState(target, ops);
        const auto saved = saveValues(target, Values{1, 2, 3, 4, 5}, {}, ops);
        for (HANDLE each : pipes) CloseHandle(each);
        CHECK(opens == 0);
        REQUIRE(!loaded.ok());
        CHECK(loaded.error().number == kErrPathFileAccess);
        CHECK(loaded.error().text == "It is not a regular file but " + kind);
        REQUIRE(!saved.ok());
        CHECK(saved.error().text == "It is not a regular file but " + kind);
    }
}

TEST_CASE("names that are files") {
    for (const wchar_t* path : {L"C:\\saves\\console.st0",  // a word that begins like a device
                                L"C:\\saves\\com10.st0",    // a port number beyond 9
                                L"C:\\pipe\\slot.st0",      // a folder named pipe
                                L"C:\\nul\\slot.st0",       // a device name as a folder
                                L"\\\\.\\C:",               // a volume, refused once open
                                L"\\\\?\\C:\\saves\\slot.st0"}) {
        INFO(fs::path(path).string());
        CHECK(kindByName(path).empty());
    }
}

// A name that passed the look by name may still open as a device or a pipe
// (a link to one, or a namespace the look does not know): the open handle's
// type decides. Faked, since Wine has few such devices.
TEST_CASE("handles of other types are refused") {
    const std::pair<DWORD, std::string> rows[] = {
        {FILE_TYPE_CHAR, "a device"},
        {FILE_TYPE_PIPE, "a pipe"},
        {FILE_TYPE_UNKNOWN, "a special file"},
        {FILE_TYPE_DISK, ""},
    };
    for (const auto& [type, kind] : rows) {
        INFO("file type ", type);
        TempDir dir;
        const fs::path file = dir / "typed.st0";
        REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
        WinCalls calls = WinCalls::system();
        calls.getFileType = [type = type](HANDLE) { return type; };
        checkRefusedAs(windowsFileOps(calls), file, kind);
    }
}

// What the system answers for a handle on a whole volume or disk: it opens
// as a disk file but has no name on a volume. Faked, since Wine opens such
// paths as it likes.
TEST_CASE("volumes and disks are refused") {
    struct Row {
        const char* name;
        DWORD nameError;   // 0: the name is given
        DWORD nameLength;  // bytes of the name given
        std::string kind;
    };
    const Row rows[] = {
        {"a volume: no name to give", ERROR_INVALID_PARAMETER, 0, "a disk or volume"},
        {"a disk: not a file system's", ERROR_INVALID_FUNCTION, 0, "a disk or volume"},
        {"an empty name", 0, 0, "a disk or volume"},
        {"a file", 0, 24, ""},
        {"a file with a long name", ERROR_MORE_DATA, 1000, ""},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        TempDir dir;
        const WinCalls& real = WinCalls::system();
        WinCalls calls = real;
        calls.getFileInformationEx = [&](HANDLE file, FILE_INFO_BY_HANDLE_CLASS what, void* info,
                                         DWORD size) -> BOOL {
            if (what != FileNameInfo) return real.getFileInformationEx(file, what, info, size);
            static_cast<FILE_NAME_INFO*>(info)->FileNameLength = row.nameLength;
            SetLastError(row.nameError);
            return row.nameError == 0;
        };
        const fs::path file = dir / "volume.st0";
        REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
        checkRefusedAs(windowsFileOps(calls), file, row.kind);
    }
}

// The same paths on this system: whatever opens, nothing loads or saves.
TEST_CASE("volume and disk paths") {
    std::vector<std::wstring> paths{L"\\\\.\\C:", L"\\\\.\\PhysicalDrive0",
                                    L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1"};
    wchar_t volume[MAX_PATH] = {};
    if (GetVolumeNameForVolumeMountPointW(L"C:\\", volume, MAX_PATH)) {
        std::wstring name = volume;
        name.pop_back();  // the volume itself, not its root folder
        paths.push_back(name);
    }
    for (const std::wstring& path : paths) {
        INFO(fs::path(path).string());
        const auto loaded = loadState(path);
        REQUIRE(!loaded.ok());
        MESSAGE("load: ", loaded.error().text, " (error ", loaded.error().number, ")");
        const auto saved = saveValues(path, Values{1, 2, 3, 4, 5});
        REQUIRE(!saved.ok());
        MESSAGE("save: ", saved.error().text, " (error ", saved.error().number, ")");
    }
}

// The stamp holds what the system said of the file, every part of it.
TEST_CASE("the stamp from the system's answers") {
    TempDir dir;
    const WinCalls& real = WinCalls::system();
    WinCalls calls = real;
    calls.getFileInformation = [](HANDLE, BY_HANDLE_FILE_INFORMATION* info) -> BOOL {
        *info = {};
        info->dwVolumeSerialNumber = 0x1234ABCD;
        info->nFileIndexHigh = 0x5;
        info->nFileIndexLow = 0x6789;
        info->nFileSizeHigh = 1;
        info->nFileSizeLow = 0x2000;
        info->ftLastWriteTime = {0x11111111, 0x2222};
        info->nNumberOfLinks = 3;
        return TRUE;
    };
    const fs::path file = dir / "stamp.st0";
    REQUIRE(writeFile(file, makeState(9000, Values{})));
    const auto loaded = loadState(file, windowsFileOps(calls));
    REQUIRE(loaded.ok());
    const FileStamp& stamp = loaded.value().stamp;
    CHECK(stamp.volume == 0x1234ABCDu);
    CHECK(stamp.index == 0x500006789u);
    CHECK(stamp.size == std::int64_t(0x100002000));
    CHECK(stamp.modified == std::int64_t(0x222211111111));
    CHECK(stamp.numbering == Numbering::kept);  // file indexes stay with their files
    CHECK(stamp.links == 3u);
}

// Never created nor truncated, and shared with whoever holds the file.
TEST_CASE("every open as it should be") {
    TempDir dir;
    struct Opened {
        DWORD access, share, disposition, flags;
    };
    std::vector<Opened> opens;
    const WinCalls& real = WinCalls::system();
    WinCalls calls = real;
    calls.createFile = [&](const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flags) {
        opens.push_back({access, share, disposition, flags});
        return real.createFile(path, access, share, disposition, flags);
    };
    const fs::path file = dir / "flags.st0";
    REQUIRE(writeFile(file, makeState(9000, Values{})));
    const FileOps ops = windowsFileOps(calls);
    const auto loaded = loadState(file, ops);
    REQUIRE(loaded.ok());
    CHECK(saveValues(file, Values{}, loaded.value(), ops).ok());

    // Load; Save: its comparison, its writing, and its look at the file once closed.
    const std::vector<DWORD> access{GENERIC_READ, GENERIC_READ, GENERIC_WRITE, GENERIC_READ};
    REQUIRE(opens.size() == access.size());
    for (std::size_t i = 0; i < opens.size(); ++i) {
        INFO("open ", i + 1);
        CHECK(opens[i].access == access[i]);
        CHECK(opens[i].share == DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
        CHECK(opens[i].disposition == DWORD(OPEN_EXISTING));
        CHECK((opens[i].flags & FILE_FLAG_BACKUP_SEMANTICS) != 0);
    }
}

// What was written reaches the disk before the writing handle goes.
TEST_CASE("Save flushes before it closes") {
    TempDir dir;
    std::vector<std::string> calls;
    const WinCalls& real = WinCalls::system();
    WinCalls recorded = real;
    recorded.writeFile = [&](HANDLE file, const void* buffer, DWORD count, DWORD* done,
                             OVERLAPPED* at) {
        calls.push_back("write");
        return real.writeFile(file, buffer, count, done, at);
    };
    recorded.flushFileBuffers = [&](HANDLE file) {
        calls.push_back("flush");
        return real.flushFileBuffers(file);
    };
    recorded.closeHandle = [&](HANDLE file) {
        calls.push_back("close");
        return real.closeHandle(file);
    };
    const fs::path file = dir / "flush.st0";
    REQUIRE(writeFile(file, makeState(9000, Values{})));
    REQUIRE(saveValues(file, Values{1, 2, 3, 4, 5}, {}, windowsFileOps(recorded)).ok());
    CHECK(calls == std::vector<std::string>{"write", "write", "write", "write", "write", "flush",
                                            "close", "close"});
}

// Deeper than the 260 characters of old: the file layer has no such limit.
TEST_CASE("paths beyond MAX_PATH") {
    TempDir dir;
    fs::path folder = dir.path();
    while (folder.native().size() < 300) folder /= "a-folder-of-saves";
    fs::create_directories(folder);
    const fs::path file = folder / "deep.st4";
    REQUIRE(file.native().size() > MAX_PATH);
    REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    const auto loaded = loadState(file);
    REQUIRE_MESSAGE(loaded.ok(), (loaded.ok() ? std::string() : loaded.error().text));
    CHECK(saveValues(file, Values{1, 2, 3, 4, 5}, loaded.value()).ok());
    CHECK(readFile(file) == makeState(9000, Values{1, 2, 3, 4, 5}));
}
