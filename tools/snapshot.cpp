// Renders the game's window in the middle of a game, for the README:
//   snapshot <output.png>
#include "Unit1.h"
#include "platform/qt/Widgets.h"
#include "platform/Random.h"

#include <QApplication>
#include <QImage>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcl::Application->Initialize();
    TForm1 form(nullptr);
    QWidget* w = vcl::detail::WidgetOf(form);
    w->resize(698, 550);
    form.Show();
    w->setGeometry(0, 0, 698, 550);
    vcl::SetRandSeed(2026);
    form.Button1Click(&form);
    // One pair found and one card turned up.
    vcl::TImage* first = Cards[1];
    for (int n = 2; n <= 12; ++n)
        if (Cards[n]->Tag == first->Tag) {
            form.click(first);
            form.click(Cards[n]);
            break;
        }
    form.click(Cards[7]->Tag != 0 ? Cards[7] : Cards[8]);
    app.processEvents();
    return w->grab().toImage().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
