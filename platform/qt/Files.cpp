// Picture files on Linux: Windows paths mapped onto drive folders, opened only
// when they are regular files, and read by position.
#include "Drives.h"

#include "platform/Errors.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MEMORYGAME_DATA_FROM_BIN
#define MEMORYGAME_DATA_FROM_BIN "../share"
#endif

namespace vcl {
namespace detail {
namespace {

std::vector<std::string>& rootsOverride() {
    static std::vector<std::string> roots;
    return roots;
}

std::string installedRoot() {
    static const std::string root = [] {
        const QString bin = QCoreApplication::instance()
                                ? QCoreApplication::applicationDirPath()
                                : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
        return bin.toStdString() + "/" MEMORYGAME_DATA_FROM_BIN "/memorygame";
    }();
    return root;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

std::string userRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/memorygame";
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.local/share/memorygame";
}

}  // namespace

std::vector<std::string> DriveRoots() {
    if (!rootsOverride().empty())
        return rootsOverride();
    std::vector<std::string> roots;
    if (std::string user = userRoot(); !user.empty())
        roots.push_back(std::move(user));
    roots.push_back(installedRoot());
    return roots;
}

void SetDriveRoots(std::vector<std::string> roots) { rootsOverride() = std::move(roots); }

std::string HostPath(const String& path, const std::string& root) {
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
    std::string out = root + "/drive_" + static_cast<char>(path[0] | 0x20);
    for (const String& p : parts) {
        out += '/';
        out += ToUtf8(p);
    }
    if (trailingSeparator)
        out += "/";
    return out;
}

std::string FindHostFile(const String& path) {
    const std::vector<std::string> roots = DriveRoots();
    for (std::size_t i = 0; i + 1 < roots.size(); ++i) {
        std::string host = HostPath(path, roots[i]);
        struct stat st{};
        if (::stat(host.c_str(), &st) == 0)
            return host;
    }
    return HostPath(path, roots.back());
}

}  // namespace detail

namespace {

String reasonOf(int err) { return FromUtf8(std::strerror(err)); }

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

class PosixFile final : public bmp::Source {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    // What the file holds there now: a file that shrinks or grows meanwhile
    // gives what was read.
    std::size_t read(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_, dst + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                throw EReadError(u"Stream read error");
            if (r == 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        return got;
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<bmp::Source> OpenPictureFile(const String& path) {
    const std::string host = detail::FindHostFile(path);
    // Nothing but a regular file is opened: opening a device can have effects
    // of its own, and reading a pipe could block.
    for (int attempt = 0;; ++attempt) {
        struct stat named{};
        if (::stat(host.c_str(), &named) != 0)
            RaiseOpenError(path, reasonOf(errno));
        if (S_ISDIR(named.st_mode))
            RaiseOpenError(path, reasonOf(EISDIR));
        if (!S_ISREG(named.st_mode))
            RaiseOpenError(path, u"Not a regular file");
        const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            RaiseOpenError(path, reasonOf(errno));
        auto file = std::make_unique<PosixFile>(fd);
        struct stat opened{};
        if (fstat(fd, &opened) != 0)
            RaiseOpenError(path, reasonOf(errno));
        if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
            // Replaced in between: by another regular file (a save by renaming), look again.
            if (S_ISREG(opened.st_mode) && attempt < 3)
                continue;
            RaiseOpenError(path, u"Not a regular file");
        }
        if (heldOpenForWriting(fd))
            RaiseOpenError(path, u"The process cannot access the file because it is being used by another process");
        return file;
    }
}

}  // namespace vcl
