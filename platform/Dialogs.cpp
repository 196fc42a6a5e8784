#include "Dialogs.h"

#include "Application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace vcl {
namespace {

// Centred on the primary screen, not on a window.
class CentredBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft() + (pos() - frameGeometry().topLeft()));
        }
    }
};

void runBox(const String& text, QMessageBox::Icon icon) {
    CentredBox box;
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
