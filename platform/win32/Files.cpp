// Picture files on Windows: the real path, opened for reading with writing by
// others refused, read by position.
#include "Win32Bridge.h"

#include "platform/Errors.h"
#include "platform/Files.h"

namespace vcl {
namespace {

class WindowsFile final : public bmp::Source {
public:
    explicit WindowsFile(HANDLE h) : h_(h) {}
    ~WindowsFile() override { CloseHandle(h_); }
    WindowsFile(const WindowsFile&) = delete;
    WindowsFile& operator=(const WindowsFile&) = delete;

    // What the file holds there now; a failing read is raised, never cut short.
    // A disk file reads all it has: fewer bytes than asked for is its end, and
    // is not asked for again.
    std::size_t read(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        std::size_t got = 0;
        while (got < n) {
            OVERLAPPED at{};
            const std::uint64_t o = offset + got;
            at.Offset = DWORD(o);
            at.OffsetHigh = DWORD(o >> 32);
            DWORD done = 0;
            const DWORD want = DWORD(std::min<std::size_t>(n - got, 1u << 30));
            if (!ReadFile(h_, dst + got, want, &done, &at)) {
                if (GetLastError() == ERROR_HANDLE_EOF)
                    break;
                throw EReadError(u"Stream read error");
            }
            got += done;
            if (done < want)
                break;
        }
        return got;
    }

private:
    HANDLE h_;
};

}  // namespace

std::unique_ptr<bmp::Source> OpenPictureFile(const String& path) {
    // Writers are refused while it is open, and an open writer refuses us.
    const HANDLE h = CreateFileW(detail::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        RaiseOpenError(path, detail::SystemText(GetLastError()));
    return std::make_unique<WindowsFile>(h);
}

}  // namespace vcl
