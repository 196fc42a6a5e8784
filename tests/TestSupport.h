// Helpers shared by the tests: modal boxes closed from the test, picture sets
// in a temporary drive folder, and reading a card's picture from its pixels.
#pragma once

#include "Pictures.h"
#include "platform/Files.h"
#include "platform/TestHooks.h"
#include "platform/qt/Widgets.h"

#include <bmp.h>
#include <bmpfile.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace testing {

inline QByteArray toBytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A flat picture of one colour, 0xRRGGBB.
inline QByteArray flatBitmap(std::uint32_t rgb, int w = 121, int h = 127) { return toBytes(bmpfile::flat(rgb, w, h)); }

// What a modal box showed, captured when the test closed it.
struct BoxSeen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QRect frame;
    bool centred = false;
};

// Watches for modal boxes while it lives. Each box that opens is recorded and,
// once `react` (if any) has run, closed with its OK button.
class BoxCloser {
public:
    explicit BoxCloser(std::function<void(QMessageBox*)> react = {}) : react_(std::move(react)) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] { check(); });
        poll_.start();
    }
    std::vector<BoxSeen> seen;

private:
    void check() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == handling_)
            return;
        handling_ = box;
        BoxSeen s;
        s.title = box->windowTitle();
        s.text = box->text();
        s.icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            s.buttons << b->text();
        s.frame = box->frameGeometry();
        if (QScreen* scr = QGuiApplication::primaryScreen())
            s.centred = (s.frame.center() - scr->geometry().center()).manhattanLength() <= 2;
        seen.push_back(s);
        if (react_)
            react_(box);
        if (!box->buttons().isEmpty())
            box->buttons().first()->click();
        handling_ = nullptr;
    }

    std::function<void(QMessageBox*)> react_;
    QTimer poll_;
    QMessageBox* handling_ = nullptr;
};

// A temporary drive folder with a picture set whose every picture has its own
// flat colour, so a test reads what a card shows from its pixels.
class PictureSet {
public:
    static constexpr std::uint32_t kBack = kBackColour;
    static std::uint32_t face(int v) { return faceColour(v); }

    PictureSet() {
        vcl::detail::SetDriveRoots({dir_.path().toStdString()});
        writeFile(back(), flatBitmap(kBack));
        for (int v = 1; v <= 6; ++v)
            writeFile(faceFile(v), flatBitmap(face(v)));
    }
    ~PictureSet() {
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        vcl::detail::SetDriveRoots({});
    }
    QString folder() const { return dir_.path() + QStringLiteral("/drive_c/imagens"); }
    QString back() const { return folder() + QStringLiteral("/imagem.bmp"); }
    QString faceFile(int v) const { return folder() + QStringLiteral("/images (%1).bmp").arg(v); }
    QString file(const char* name) const { return folder() + QLatin1Char('/') + QLatin1String(name); }
    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// A double-click as the window system delivers it: press, release, and a second
// press that Qt reports as a double-click, then its release.
inline void doubleClick(QWidget* w, QPoint pos) {
    QWidget* top = w->window();
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, pos));
}
inline void windowClick(QWidget* w, QPoint pos) {
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, pos));
}

// The colour a picture control shows at a point, as painted (0xRRGGBB).
inline std::uint32_t shownColour(QWidget* image, QPoint at = QPoint(60, 60)) {
    const QImage grab = image->grab().toImage();
    return grab.pixel(at) & 0xFFFFFF;
}

}  // namespace testing
