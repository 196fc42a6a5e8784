// The modal boxes as Qt message boxes.
#include "QtBridge.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace vcl {
namespace {

// Owned by the main window, so that it gets no taskbar entry of its own, with
// a dialog's frame (a title and a close button), and centred on the screen by
// its outer rectangle.
class CentredBox final : public QMessageBox {
public:
    explicit CentredBox(QWidget* owner) : QMessageBox(owner) {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    }

protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);
        if (windowHandle() && !watching_) {
            windowHandle()->installEventFilter(this);
            watching_ = true;
        }
        centre();
        // Its frame is known only once the window manager has decorated it, and
        // the window manager may place it meanwhile: for its first seconds the
        // box is centred again, by its frame, whenever it is found elsewhere.
        settling_ = true;
        for (int ms : {100, 300, 700, 1500, 2500})
            QTimer::singleShot(ms, this, [this] { keepCentred(); });
        QTimer::singleShot(3000, this, [this] { settling_ = false; });
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == windowHandle() &&
            (e->type() == QEvent::Expose || e->type() == QEvent::Move || e->type() == QEvent::Resize))
            keepCentred();
        return QMessageBox::eventFilter(o, e);
    }

private:
    void keepCentred() {
        if (settling_ && isVisible() && windowHandle() && !windowHandle()->frameMargins().isNull() &&
            frameGeometry().topLeft() != centredCorner())
            centre();
    }

    QPoint centredCorner() const {
        QScreen* s = QGuiApplication::primaryScreen();
        QRect outer = frameGeometry();
        if (s)
            outer.moveCenter(s->geometry().center());
        return outer.topLeft();
    }

    void centre() { move(centredCorner()); }

    bool watching_ = false;
    bool settling_ = false;
};

QWidget* owner() {
    if (TForm* main = Application->MainForm())
        if (QWidget* w = detail::WidgetOf(*main); w && w->isVisible())
            return w;
    return QApplication::activeWindow();
}

void runBox(const String& text, QMessageBox::Icon icon) {
    CentredBox box(owner());
    box.setIcon(icon);
    box.setWindowTitle(QString::fromStdU16String(Application->Title()));
    box.setTextFormat(Qt::PlainText);  // file names are text, never markup
    box.setText(QString::fromStdU16String(text));
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();  // a nested loop: ticks that fall due are handled meanwhile
}

}  // namespace

void ShowMessage(const String& Msg) { runBox(Msg, QMessageBox::NoIcon); }

void ShowErrorBox(const String& Msg) { runBox(Msg, QMessageBox::Critical); }

}  // namespace vcl
