#include "statefile.h"

#include <algorithm>

namespace quorvane {
namespace {

// Owns an open file; close() reports its error, the destructor is the fallback
// for early returns.
class OpenFile {
public:
    OpenFile(FileHandle handle, const FileOps& ops) : handle_(handle), ops_(ops) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (open_) (void)ops_.close(handle_);
    }

    FileHandle handle() const { return handle_; }

    std::optional<Error> close() {
        open_ = false;
        return ops_.close(handle_);
    }

private:
    FileHandle handle_;
    const FileOps& ops_;
    bool open_ = true;
};

Error notRegular(const std::string& kind) {
    return {kErrPathFileAccess, "It is not a regular file but " + kind};
}

// Whether the path is a symbolic link, when it leads to a regular file: a
// pipe or a device is refused before opening it could act on it.
Result<bool> lookAtPath(const Path& path, const FileOps& ops) {
    const auto look = ops.kindAt(path);
    if (!look.ok()) return look.error();
    if (!look.value().kind.empty()) return notRegular(look.value().kind);
    return look.value().symbolicLink;
}

// An open file whose stamp tells, besides, whether its path was a link.
struct Opened {
    FileHandle handle;
    bool symbolicLink;
};

Result<Opened> openRegular(const Path& path, OpenMode mode, const FileOps& ops) {
    const auto link = lookAtPath(path, ops);
    if (!link.ok()) return link.error();
    const auto handle = ops.open(path, mode);
    if (!handle.ok()) return handle.error();
    return Opened{handle.value(), link.value()};
}

// The file's stamp, or an error when it is not a regular file: the path may
// have changed between the look and the open.
Result<FileStamp> regularFileStamp(const Opened& file, const FileOps& ops) {
    const auto info = ops.info(file.handle);
    if (!info.ok()) return info.error();
    if (!info.value().kind.empty()) return notRegular(info.value().kind);
    FileStamp stamp = info.value().stamp;
    stamp.symbolicLink = file.symbolicLink;
    return stamp;
}

Result<Values> readFields(FileHandle file, const FileOps& ops) {
    Values values{};
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const auto byte = ops.readByte(file, kFields[i].offset());
        if (!byte.ok()) return byte.error();
        values[i] = byte.value().value_or(0);  // past the end of a short file
    }
    return values;
}

// How two looks at a file system's files may tell them apart: made up only
// when both found numbers made up, kept when either found them kept.
Numbering numberingOf(const FileStamp& then, const FileStamp& now) {
    if (then.numbering == Numbering::kept || now.numbering == Numbering::kept) {
        return Numbering::kept;
    }
    return then.numbering == Numbering::madeUp && now.numbering == Numbering::madeUp
               ? Numbering::madeUp
               : Numbering::unknown;
}

// Whether the file is still the one, unchanged, that `expected` saw. The five
// bytes are compared only when the file could be opened for reading.
Drift driftSince(const Snapshot& expected, const FileStamp& now,
                 const std::optional<Values>& values) {
    const FileStamp& then = expected.stamp;
    // A path that leads elsewhere leads to another file, whatever its number.
    if (now.target != then.target) return Drift::replaced;
    const bool unchanged =
        now.sameSizeAndWriteTime(then) && (!values || *values == expected.values);
    // Made-up numbers may even coincide on another stick at the same place.
    const bool named = !now.volumeName.empty() && !then.volumeName.empty();
    if (named && numberingOf(then, now) == Numbering::madeUp && now.volumeName != then.volumeName) {
        return Drift::replaced;
    }
    if (!now.sameFile(then)) {
        // Where the file system makes its numbers up, an untouched file comes
        // back under another number once the cache lets it go: there only a
        // link tells of another file. Elsewhere another number is another
        // file (a link, or a file put in its place); where the file system
        // does not say, nothing but its number may tell.
        const bool sameLinks = now.symbolicLink == then.symbolicLink && now.links == then.links;
        switch (sameLinks ? numberingOf(then, now) : Numbering::kept) {
            case Numbering::madeUp:
                if (named) break;
                // A volume that tells nothing of itself: as where nothing
                // tells how it numbers.
                [[fallthrough]];
            case Numbering::unknown:
                return unchanged ? Drift::renumbered : Drift::replaced;
            case Numbering::kept:
                return Drift::replaced;
        }
    }
    return unchanged ? Drift::none : Drift::modified;
}

// The file's stamp as the next Save will see it. Some systems set a file's
// times only when the handle that wrote it is closed, so the stamp is taken
// from a new handle; `written`, taken before the close, stands in when the
// file cannot be opened again or is no longer the one written.
FileStamp stampAfterClose(const Path& path, const FileStamp& written,
                          const FileOps& ops) {
    const auto opened = openRegular(path, OpenMode::read, ops);
    if (!opened.ok()) return written;
    OpenFile file(opened.value().handle, ops);
    const auto stamp = regularFileStamp(opened.value(), ops);
    if (!stamp.ok() || !stamp.value().sameFile(written)) return written;
    return stamp.value();
}

// Grows a short file to hold the last field edited, then writes the edits
// one byte at a time in visiting order; `written` follows what the file
// holds. Everything that can fail before the first field byte fails in the
// growing: a file-size limit, or no room on the disk.
std::optional<Error> writeEdits(FileHandle file, std::int64_t size, const FieldEdits& edits,
                                Values& written, const FileOps& ops) {
    std::int64_t end = 0;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (edits[i]) end = std::max<std::int64_t>(end, kFields[i].offset() + 1);
    }
    if (end > 0) {
        if (auto error = ops.reserve(file, size, end)) return error;
    }
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (!edits[i]) continue;
        if (auto error = ops.writeByte(file, kFields[i].offset(), *edits[i])) return error;
        written[i] = *edits[i];
    }
    return std::nullopt;
}

// The file under `path` compared with `expected`, opened for reading only
// (or, where it may not be read, only looked at): its drift, and the file
// as found, whose bytes are those expected where it cannot be read.
Result<Saved> compareWith(const Path& path, const Snapshot& expected,
                          const FileOps& ops) {
    auto opened = openRegular(path, OpenMode::read, ops);
    const bool readable = opened.ok();
    if (!readable && opened.error().number == kErrPermissionDenied) {
        opened = openRegular(path, OpenMode::look, ops);
    }
    if (!opened.ok()) return opened.error();
    OpenFile file(opened.value().handle, ops);
    const auto stamp = regularFileStamp(opened.value(), ops);
    if (!stamp.ok()) return stamp.error();
    std::optional<Values> now;
    if (readable) {
        const auto values = readFields(file.handle(), ops);
        if (!values.ok()) return values.error();
        now = values.value();
    }
    if (auto error = file.close()) return *error;
    return Saved{driftSince(expected, stamp.value(), now),
                 {now.value_or(expected.values), stamp.value()}};
}

}  // namespace

Result<Snapshot> loadState(const Path& path, const FileOps& ops) {
    const auto opened = openRegular(path, OpenMode::read, ops);
    if (!opened.ok()) return opened.error();
    OpenFile file(opened.value().handle, ops);
    const auto stamp = regularFileStamp(opened.value(), ops);
    if (!stamp.ok()) return stamp.error();
    const auto values = readFields(file.handle(), ops);
    if (!values.ok()) return values.error();
    if (auto error = file.close()) return *error;

    const int level = values.value()[kLevel];
    if (level > kFields[kLevel].maxValue) {
        return Error{kErrInvalidPropertyValue,
                     "The stored level " + std::to_string(level) + " is above " +
                         std::to_string(kFields[kLevel].maxValue) + ": Invalid property value"};
    }
    return Snapshot{values.value(), stamp.value()};
}

Result<Saved> saveFields(const Path& path, const FieldEdits& edits,
                         const std::optional<Snapshot>& expected, const FileOps& ops,
                         std::optional<Snapshot>* left) {
    // The file as it is now, when it is still the one expected. Looked at
    // without asking to write: on some file systems (overlayfs) an open for
    // writing already changes the file, even when Save then writes nothing.
    std::optional<Snapshot> unchanged;
    if (expected) {
        const auto found = compareWith(path, *expected, ops);
        if (!found.ok()) return found.error();
        if (found.value().drift != Drift::none) return found.value();
        unchanged = found.value().snapshot;
    }

    const auto opened = openRegular(path, OpenMode::write, ops);
    if (!opened.ok()) return opened.error();
    OpenFile file(opened.value().handle, ops);
    const auto stamp = regularFileStamp(opened.value(), ops);
    if (!stamp.ok()) return stamp.error();
    if (unchanged) {
        // Opened for writing, it must still be the file just compared.
        const Drift drift = driftSince(*unchanged, stamp.value(), std::nullopt);
        if (drift != Drift::none) {
            if (auto error = file.close()) return *error;
            return Saved{drift, {unchanged->values, stamp.value()}};
        }
    }

    Values written = unchanged ? unchanged->values : Values{};
    auto error = writeEdits(file.handle(), stamp.value().size, edits, written, ops);
    if (!error) error = ops.flush(file.handle());
    const auto after = regularFileStamp(opened.value(), ops);
    auto closed = file.close();
    if (!error && !after.ok()) error = after.error();
    if (!error) error = std::move(closed);
    if (error) {
        // The file as this failed Save left it, for whoever asks: what it
        // changed is its own.
        if (left && after.ok()) *left = Snapshot{written, stampAfterClose(path, after.value(), ops)};
        return *error;
    }
    return Saved{Drift::none, {written, stampAfterClose(path, after.value(), ops)}};
}

Result<Saved> saveValues(const Path& path, const Values& values,
                         const std::optional<Snapshot>& expected, const FileOps& ops,
                         std::optional<Snapshot>* left) {
    FieldEdits edits;
    for (std::size_t i = 0; i < kFields.size(); ++i) edits[i] = values[i];
    return saveFields(path, edits, expected, ops, left);
}

}  // namespace quorvane
