// The modal boxes as Qt message boxes.
#include "Frames.h"
#include "QtBridge.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

namespace vcl {
namespace {

// Owned by the main window, so that it gets no taskbar entry of its own, with
// a dialog's frame (a title and a close button), and centred on the screen by
// its outer rectangle.
class CentredBox final : public QMessageBox {
public:
    explicit CentredBox(QWidget* owner)
        : QMessageBox(owner), settler_(new detail::Settler(this, detail::Goal::Centred)) {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    }

protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);
        settler_->start();
    }

private:
    detail::Settler* settler_;  // a child of the box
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

void ShowMessage(const String& Msg) {
    detail::TellChangesBeforeBox();
    runBox(Msg, QMessageBox::NoIcon);
}

void ShowErrorBox(const String& Msg) { runBox(Msg, QMessageBox::Critical); }

}  // namespace vcl
