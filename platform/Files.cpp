#include "Files.h"

#include "Errors.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef MEMORYGAME_DATA_FROM_BIN
#define MEMORYGAME_DATA_FROM_BIN "../share"
#endif

namespace vcl {
namespace {

std::string& driveRootOverride() {
    static std::string folder;
    return folder;
}

std::string defaultDriveRoot() {
    static const std::string root = [] {
        const QString bin = QCoreApplication::instance()
                                ? QCoreApplication::applicationDirPath()
                                : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
        return bin.toStdString() + "/" MEMORYGAME_DATA_FROM_BIN "/memorygame";
    }();
    return root;
}

// Trailing blanks and periods are cut, as the message adds its own period.
String trimReason(String reason) {
    while (!reason.empty() && (reason.back() == u' ' || reason.back() == u'.' || reason.back() == u'\r' ||
                               reason.back() == u'\n'))
        reason.pop_back();
    return reason;
}

[[noreturn]] void failOpen(const String& path, const String& reason) {
    throw EFOpenError(u"Cannot open file \"" + path + u"\". " + trimReason(reason));
}

}  // namespace

std::string DriveRoot() {
    return driveRootOverride().empty() ? defaultDriveRoot() : driveRootOverride();
}

void SetDriveRoot(const std::string& folder) { driveRootOverride() = folder; }

std::string HostPath(const String& path) {
#ifdef _WIN32
    return ToUtf8(path);
#else
    const bool drivePath = path.size() >= 2 && path[1] == u':' &&
                           ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
    if (!drivePath) {
        std::string s = ToUtf8(path);
        for (char& c : s)
            if (c == '\\')
                c = '/';
        return s;
    }
    std::vector<String> parts;
    String part;
    auto flush = [&] {
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (std::size_t i = 2; i < path.size(); ++i) {
        if (path[i] == u'\\' || path[i] == u'/')
            flush();
        else
            part += path[i];
    }
    const bool trailingSeparator = part.empty() && path.size() > 2;
    flush();
    std::string out = DriveRoot() + "/drive_" + static_cast<char>(path[0] | 0x20);
    for (const String& p : parts)
        out += "/" + ToUtf8(p);
    if (trailingSeparator)
        out += "/";
    return out;
#endif
}

#ifdef _WIN32

std::vector<std::uint8_t> ReadFileForPicture(const String& path, std::size_t maxBytes) {
    const std::wstring wide(path.begin(), path.end());
    // Writers are refused while the file is open, and an open writer refuses us.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        wchar_t* text = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        String reason = text ? String(text, text + wcslen(text)) : u"Error " + IntToStr(code);
        LocalFree(text);
        failOpen(path, reason);
    }
    std::vector<std::uint8_t> bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    bytes.resize(static_cast<std::size_t>(std::min<long long>(size.QuadPart, static_cast<long long>(maxBytes))));
    std::size_t got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, 1u << 30));
        if (!ReadFile(h, bytes.data() + got, want, &n, nullptr) || n == 0)
            break;
        got += n;
    }
    CloseHandle(h);
    bytes.resize(got);
    return bytes;
}

#else

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

String reasonOf(int err) { return FromUtf8(std::strerror(err)); }

#ifdef __linux__
// A read lease cannot be taken while any process has the file open for writing.
// Taking one needs the file's owner or CAP_LEASE, and some file systems have no
// leases; then nothing can be told and the file is read. The lease is dropped at
// once; a writer that opens the file in between is told with SIGURG, which is
// ignored by default, instead of SIGIO, which would end the program.
bool heldOpenForWriting(int fd) {
    if (fcntl(fd, F_SETSIG, SIGURG) != 0)
        return false;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}
#else
bool heldOpenForWriting(int) { return false; }
#endif

}  // namespace

std::vector<std::uint8_t> ReadFileForPicture(const String& path, std::size_t maxBytes) {
    const std::string host = HostPath(path);
    Fd f;
    f.fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (f.fd < 0)
        failOpen(path, reasonOf(errno));
    struct stat st{};
    if (fstat(f.fd, &st) != 0)
        failOpen(path, reasonOf(errno));
    if (S_ISDIR(st.st_mode))
        failOpen(path, reasonOf(EISDIR));
    if (!S_ISREG(st.st_mode))  // a pipe or a device could block or never end
        failOpen(path, u"Not a regular file");
    if (heldOpenForWriting(f.fd))
        failOpen(path, u"The process cannot access the file because it is being used by another process");

    std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), maxBytes));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(f.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError(u"Stream read error");
        if (n == 0)
            break;  // the file shrank meanwhile: what was read is what there is
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

#endif

}  // namespace vcl
