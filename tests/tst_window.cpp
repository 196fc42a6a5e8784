// The main window: its controls, their places, texts and fonts, its placement
// on the work area, the keyboard, and what showing it sets up.
#include "GameRules.h"
#include "GameSupport.h"

#include "platform/Dialogs.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>

using namespace testing;
using namespace vcl;

namespace {

TControl* control(TForm1& f, const QString& name) {
    TControl* all[] = {f.Image1, f.Image2, f.Image3, f.Image4,  f.Image5,  f.Image6,  f.Image7,
                       f.Image8, f.Image9, f.Image10, f.Image11, f.Image12, f.Button1, f.Panel1};
    const char* names[] = {"Image1", "Image2", "Image3", "Image4",  "Image5",  "Image6",  "Image7",
                           "Image8", "Image9", "Image10", "Image11", "Image12", "Button1", "Panel1"};
    for (int i = 0; i < 14; ++i)
        if (name == QLatin1String(names[i]))
            return all[i];
    return nullptr;
}

// A family Qt lists, without the foundry it adds to some ("C059 [urw]").
bool familyInstalled(const QString& family) {
    for (const QString& f : QFontDatabase::families())
        if (f.section(QStringLiteral(" ["), 0, 0).compare(family, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The caption's ink, inside the room its control leaves it and clear of that
// room's edges (a caption cut off there would touch them); it fits that room
// and, drawn smaller than the layout's size, would not at one pixel more.
void checkCaptionInside(TForm1& form, const QString& name, bool inked) {
    QWidget* w = widget(control(form, name));
    const QFont font = w->font();
    QStyleOptionButton option;
    option.initFrom(w);
    const QRect room = name == "Button1" ? w->style()->subElementRect(QStyle::SE_PushButtonContents, &option, w)
                                         : w->rect().adjusted(1, 1, -1, -1);
    const QImage shot = w->grab().toImage();
    QRect ink;
    for (int y = room.top() + 2; y < room.bottom() - 1; ++y)
        for (int x = room.left(); x <= room.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 100)
                ink |= QRect(x, y, 1, 1);
    qInfo("ink %d..%d in %d..%d", ink.left(), ink.right(), room.left(), room.right());
    if (inked)
        QVERIFY(!ink.isEmpty());
    if (!ink.isEmpty())
        QVERIFY2(ink.left() > room.left() && ink.right() < room.right(), "the caption is cut at an edge");
    const QString caption = QString::fromStdU16String(static_cast<TTextControl*>(control(form, name))->Caption);
    QVERIFY(QFontMetrics(font).horizontalAdvance(caption) <= room.width());
    const int layoutSize = name == "Panel1" ? 19 : 24;
    if (font.pixelSize() < layoutSize && font.pixelSize() > 6) {
        QFont larger = font;
        larger.setPixelSize(font.pixelSize() + 1);
        QVERIFY(QFontMetrics(larger).horizontalAdvance(caption) > room.width());
    }
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application->Initialize(); }

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds");
        // Rows of the grid: top 114, 247, 380; columns: left 28, 155, 282, 409.
        QTest::newRow("Image1") << "Image1" << QRect(28, 114, 121, 127);
        QTest::newRow("Image11") << "Image11" << QRect(155, 114, 121, 127);
        QTest::newRow("Image10") << "Image10" << QRect(282, 114, 121, 127);
        QTest::newRow("Image12") << "Image12" << QRect(409, 114, 121, 127);
        QTest::newRow("Image6") << "Image6" << QRect(28, 247, 121, 127);
        QTest::newRow("Image7") << "Image7" << QRect(155, 247, 121, 127);
        QTest::newRow("Image8") << "Image8" << QRect(282, 247, 121, 127);
        QTest::newRow("Image9") << "Image9" << QRect(409, 247, 121, 127);
        QTest::newRow("Image2") << "Image2" << QRect(28, 380, 121, 127);
        QTest::newRow("Image3") << "Image3" << QRect(155, 380, 121, 127);
        QTest::newRow("Image4") << "Image4" << QRect(282, 380, 121, 127);
        QTest::newRow("Image5") << "Image5" << QRect(409, 380, 121, 127);
        QTest::newRow("Button1") << "Button1" << QRect(552, 210, 105, 49);
        QTest::newRow("Panel1") << "Panel1" << QRect(0, 0, 698, 73);
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        resetGameState();
        TForm1 form(nullptr);
        TControl* c = control(form, name);
        QVERIFY(c);
        QCOMPARE(QRect(c->Left, c->Top, c->Width, c->Height), bounds);
        QCOMPARE(widget(c)->geometry(), bounds);
        QCOMPARE(c->Tag, 0);

        // Shown on the work area: only the panel follows the window's width.
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(widget(form)));
        const QRect shown = widget(c)->geometry();
        if (name == "Panel1")
            QCOMPARE(shown, QRect(0, 0, form.ClientWidth, 73));
        else
            QCOMPARE(shown, bounds);
    }

    void textsFontsAndColours_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("textColour");
        QTest::newRow("Form1") << "Form1" << "Form1" << "Tahoma" << 11 << false << QColor(0, 0, 0);
        QTest::newRow("Panel1") << "Panel1" << "MEMORY GAME - JOGO DA MEMORIA" << "Rockwell" << 19 << true
                                << QColor(0, 0, 0);
        // A push button draws its caption in the system's button-text colour.
        QTest::newRow("Button1") << "Button1" << "New Game" << "Nueva Std Cond" << 24 << true << QColor(0, 0, 0);
    }
    void textsFontsAndColours() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(QColor, textColour);
        resetGameState();
        TForm1 form(nullptr);
        form.Show();  // the faces are chosen as the window is shown
        QWidget* w;
        QString text;
        TFont font;
        QPalette::ColorRole role = QPalette::WindowText;
        if (name == "Form1") {
            w = widget(form);
            text = QString::fromStdU16String(form.Caption);
            font = form.Font;
        } else {
            auto* c = static_cast<TTextControl*>(control(form, name));
            w = widget(c);
            text = QString::fromStdU16String(c->Caption);
            font = c->Font;
            if (name == "Button1") {
                role = QPalette::ButtonText;
                QCOMPARE(static_cast<QPushButton*>(w)->text(), caption);
                QCOMPARE(TFont(c->Font).Color, clYellow);  // as the layout sets it
            }
        }
        QCOMPARE(text, caption);
        QCOMPARE(QString::fromStdU16String(font.Name), family);
        QVERIFY(w->font().pixelSize() <= pixelSize);  // smaller only where the caption would not fit
        QCOMPARE(w->font().bold(), bold);
        QCOMPARE(w->palette().color(role), textColour);
        // The layout's family where it is installed; otherwise a face chosen in
        // its place, which is then what is drawn, not whatever fontconfig finds.
        const QString resolved = QFontInfo(w->font()).family().section(QStringLiteral(" ["), 0, 0);
        const QStringList installed = QFontDatabase::families();
        if (installed.contains(family, Qt::CaseInsensitive))
            QCOMPARE(resolved, family);
        else
            QCOMPARE(resolved, w->font().family());
    }

    // On a machine with only one set of fonts (fontset.sh, which names the set
    // in MEMORYGAME_FONT_SET), each caption is drawn in the face expected for
    // that set, never in a script, symbol or display face, and whole, inside
    // its control. A face of a family of several widths is handed to Qt with
    // its own width.
    void captionsFitOnThisMachinesFonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("face");     // as handed to Qt, and drawn
        QTest::addColumn<bool>("condensed");   // the family's condensed style
        QTest::addColumn<int>("shrunk");       // drawn smaller than the layout's size (-1: as the system can)
        const QString set = qEnvironmentVariable("MEMORYGAME_FONT_SET");
        struct Row {
            const char* set;
            const char* name;
            const char* face;
            bool condensed;
            int shrunk;
        };
        const Row rows[] = {
            {"dejavu", "Button1", "DejaVu Sans", true, true},
            {"dejavu", "Panel1", "DejaVu Serif", false, false},
            {"dejavu", "Form1", "DejaVu Sans", true, false},
            {"liberation", "Button1", "Liberation Sans", false, true},
            {"liberation", "Panel1", "Liberation Serif", false, false},
            {"liberation", "Form1", "Liberation Sans", false, false},
            {"urw", "Button1", "Nimbus Sans Narrow", false, false},
            {"urw", "Panel1", "C059", false, false},
            {"urw", "Form1", "Nimbus Sans", false, false},
            {"roboto", "Button1", "Roboto Condensed", false, false},
            {"roboto", "Panel1", "Roboto Slab", false, false},
            {"roboto", "Form1", "Roboto Condensed", false, false},
            // Beside a script, a dingbat, a symbol and a display face, the one
            // plain face draws every caption.
            {"faces", "Button1", "Liberation Sans", false, true},
            {"faces", "Panel1", "Liberation Sans", false, false},
            {"faces", "Form1", "Liberation Sans", false, false},
            // Faces that only fontconfig files under sans-serif; the serif
            // the table names in its one width there is.
            {"unlisted", "Button1", "URW Gothic", false, true},
            {"unlisted", "Panel1", "DejaVu Serif", true, false},
            {"unlisted", "Form1", "URW Gothic", false, false},
            // No face for text at all: the layout's own names, for the system
            // to draw as it can.
            {"bitmap", "Button1", "Nueva Std Cond", false, false},
            {"bitmap", "Panel1", "Rockwell", false, false},
            {"empty", "Button1", "Nueva Std Cond", false, -1},
            {"empty", "Panel1", "Rockwell", false, -1},
        };
        for (const Row& r : rows)
            if (set == QLatin1String(r.set))
                QTest::addRow("%s, %s", r.set, r.name) << r.name << r.face << r.condensed << r.shrunk;
    }
    void captionsFitOnThisMachinesFonts() {
        if (qEnvironmentVariableIsEmpty("MEMORYGAME_FONT_SET"))
            QSKIP("run by fontset.sh, on one set of fonts");
        QFETCH(QString, name);
        QFETCH(QString, face);
        QFETCH(bool, condensed);
        QFETCH(int, shrunk);
        auto form = shownForm();
        QWidget* w = name == "Form1" ? widget(*form) : widget(control(*form, name));
        const QFont font = w->font();
        const QFontInfo info(font);
        const QString drawn = info.family().section(QStringLiteral(" ["), 0, 0);
        qInfo("%s: %s (%s), drawn in %s %s at %d px", qPrintable(name), qPrintable(font.family()),
              qPrintable(QString::number(font.stretch())), qPrintable(drawn), qPrintable(info.styleName()),
              font.pixelSize());
        QCOMPARE(font.family(), face);
        if (familyInstalled(face)) {
            QCOMPARE(drawn, face);
            QCOMPARE(info.styleName().contains(QLatin1String("Condensed")), condensed);
        }
        const int layoutSize = name == "Form1" ? 11 : name == "Panel1" ? 19 : 24;
        if (shrunk >= 0)
            QCOMPARE(font.pixelSize() < layoutSize, shrunk == 1);
        if (name == "Form1")
            return;  // the window draws no text of its own
        checkCaptionInside(*form, name, qEnvironmentVariable("MEMORYGAME_FONT_SET") != QLatin1String("empty"));
    }

    // The face is chosen once, for the layout: while the window is made
    // narrower and wider again it stays, drawn smaller only where its caption
    // would not fit, and a window first shown narrower than designed has it
    // too. (With only URW's fonts the panel's stand-in stops fitting at 420
    // pixels, and another would fit: it is not taken.)
    void captionsKeepTheirFaceAtEveryWidth() {
        if (qEnvironmentVariableIsEmpty("MEMORYGAME_FONT_SET"))
            QSKIP("run by fontset.sh, on one set of fonts");
        auto form = shownForm();
        QWidget* window = widget(*form);
        QWidget* panel = widget(form->Panel1);
        const QString face = panel->font().family();
        const int stretch = panel->font().stretch();
        const int height = window->height();
        const QString set = qEnvironmentVariable("MEMORYGAME_FONT_SET");
        bool shrunk = false;
        for (int width : {698, 560, 460, 420, 400, 360, 300, 250, 1200, 698}) {
            window->resize(width, height);
            QTRY_COMPARE(form->Panel1->Width, width);
            const QFont font = panel->font();
            qInfo("%d px: %s at %d px", width, qPrintable(font.family()), font.pixelSize());
            QCOMPARE(font.family(), face);
            QCOMPARE(font.stretch(), stretch);
            QVERIFY(font.pixelSize() <= 19);
            shrunk = shrunk || font.pixelSize() < 19;
            checkCaptionInside(*form, QStringLiteral("Panel1"), set != QLatin1String("empty"));
            if (QTest::currentTestFailed())
                return;
        }
        // A bitmap face has one size; the smallest width tried is one where
        // any scalable face has to shrink.
        if (set != QLatin1String("bitmap"))
            QVERIFY2(shrunk, "the caption fitted at every width: no width tried where it has to shrink");
        QCOMPARE(panel->font().pixelSize(), 19);  // at the designed width again, at its own size

        // Shown first narrower than designed (as on a narrow screen, before it
        // is placed on the work area), the window has the same face: the
        // layout's width chose it, not the screen's.
        resetGameState();
        TForm1 narrow(nullptr);
        widget(narrow)->resize(360, height);
        narrow.Show();
        QVERIFY(QTest::qWaitForWindowExposed(widget(narrow)));
        QCOMPARE(widget(narrow.Panel1)->font().family(), face);
        QCOMPARE(widget(narrow.Panel1)->font().stretch(), stretch);
    }

    void backgroundIsButtonFace() {
        resetGameState();
        TForm1 form(nullptr);
        QCOMPARE(form.Color, clBtnFace);
        QCOMPARE(widget(form)->palette().color(QPalette::Window), QColor(240, 240, 240));
        QCOMPARE(form.Panel1->Color, clBtnFace);
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(widget(form)));
        const QImage shot = widget(form)->grab().toImage();
        QCOMPARE(QColor(shot.pixel(600, 500)), QColor(240, 240, 240));  // background
        QCOMPARE(QColor(shot.pixel(60, 170)), QColor(240, 240, 240));   // an empty card area
        // The panel's raised bevel: light on top and left, shadow at the bottom and right.
        QCOMPARE(QColor(shot.pixel(300, 0)), QColor(255, 255, 255));
        QCOMPARE(QColor(shot.pixel(300, 72)), QColor(160, 160, 160));
        QCOMPARE(QColor(shot.pixel(form.ClientWidth - 1, 30)), QColor(160, 160, 160));
    }

    // The caption sits in the middle of the panel; the button's caption is drawn
    // in the button-text colour, black on the button face, whatever its font's colour.
    void captionsAsDrawn() {
        auto form = shownForm();
        const QImage panel = widget(form->Panel1)->grab().toImage();
        QRect ink;
        for (int y = 2; y < panel.height() - 2; ++y)
            for (int x = 2; x < panel.width() - 2; ++x)
                if (qGray(panel.pixel(x, y)) < 100)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(std::abs(ink.center().x() - panel.width() / 2) <= 3, qPrintable(QString::number(ink.center().x())));
        QVERIFY2(std::abs(ink.center().y() - panel.height() / 2) <= 3, qPrintable(QString::number(ink.center().y())));
        const QImage button = widget(form->Button1)->grab().toImage();
        int dark = 0, yellowish = 0;
        for (int y = 0; y < button.height(); ++y)
            for (int x = 0; x < button.width(); ++x) {
                const QColor c(button.pixel(x, y));
                dark += qGray(c.rgb()) < 60;
                yellowish += c.red() > 200 && c.green() > 200 && c.blue() < 120;
            }
        QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
        QCOMPARE(yellowish, 0);
    }

    // The focus frame shows only once the keyboard has been used in the window,
    // not when the window is shown or activated; Space still deals at any time.
    void focusFrameOnlyAfterTheKeyboardIsUsed_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Tab") << int(Qt::Key_Tab);
        QTest::newRow("an arrow") << int(Qt::Key_Right);
        QTest::newRow("Alt") << int(Qt::Key_Alt);
    }
    void focusFrameOnlyAfterTheKeyboardIsUsed() {
        QFETCH(int, key);
        PictureSet pictures;
        auto form = shownForm();
        QWidget* button = widget(form->Button1);
        QTRY_COMPARE(QApplication::focusWidget(), button);
        // Another button, never focused, shows the button as it is without focus.
        QPushButton plain(QStringLiteral("New Game"), widget(*form));
        plain.setFont(button->font());
        plain.setPalette(button->palette());
        plain.setFocusPolicy(Qt::NoFocus);
        plain.setGeometry(button->geometry().translated(0, 100));
        plain.show();
        auto same = [&] { return button->grab().toImage() == plain.grab().toImage(); };
        QVERIFY2(same(), "a focus frame before any key");
        widget(*form)->activateWindow();
        QVERIFY2(same(), "a focus frame after the window was activated");
        QTest::keyClick(widget(form->Button1), Qt::Key_Space);  // deals, and shows no frame
        QVERIFY(form->Image1->Tag != 0);
        QVERIFY(same());
        QTest::keyClick(button, Qt::Key(key));
        QVERIFY2(!same(), "no focus frame after the keyboard was used");
        QCOMPARE(QApplication::focusWidget(), button);
    }

    // Each card's click runs its own handler, which passes its own card on.
    void eachCardIsBoundToItsHandler_data() {
        QTest::addColumn<int>("number");
        for (int n = 1; n <= 12; ++n)
            QTest::addRow("Image%d", n) << n;
    }
    void eachCardIsBoundToItsHandler() {
        QFETCH(int, number);
        PictureSet pictures;
        auto form = shownForm();
        form->Button1Click(form->Button1);
        TImage* byNumber[] = {form->Image1, form->Image2, form->Image3, form->Image4,  form->Image5,  form->Image6,
                              form->Image7, form->Image8, form->Image9, form->Image10, form->Image11, form->Image12};
        TImage* card = byNumber[number - 1];
        clickCard(card);
        QCOMPARE(FirstCard, card);
        QCOMPARE(ClickCount, 1);
    }

    void creationOrderAndTimer() {
        resetGameState();
        TForm1 form(nullptr);
        TComponent* expected[] = {form.Image1, form.Image2, form.Image3,  form.Image4,  form.Image5,
                                  form.Image6, form.Image7, form.Image8,  form.Image9,  form.Image10,
                                  form.Image11, form.Image12, form.Button1, form.Panel1, form.Timer1};
        QCOMPARE(form.ComponentCount(), 15);
        for (int i = 0; i < 15; ++i)
            QVERIFY2(form.Components(i) == expected[i], qPrintable(QString::number(i)));
        QCOMPARE(unsigned(form.Timer1->Interval), 1000u);
        QVERIFY(!form.Timer1->Enabled);
        QVERIFY(!detail::TimerOf(*form.Timer1)->isActive());
    }

    void designedSizeUntilShown() {
        resetGameState();
        TForm1 form(nullptr);
        QCOMPARE(widget(form)->geometry(), QRect(0, 0, 698, 550));
        QCOMPARE(int(form.ClientWidth), 698);
        QCOMPARE(int(form.ClientHeight), 550);
    }

    void shownOnTheWorkArea() {
        auto form = shownForm();
        QWidget* w = widget(*form);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(w->frameGeometry(), area);
        QCOMPARE(form->Panel1->Width, int(form->ClientWidth));
        QCOMPARE(w->windowTitle(), QStringLiteral("Form1"));
        QVERIFY(!w->windowIcon().isNull());
    }

    void placedAgainWhenTheWorkAreaChanges() {
        auto form = shownForm();
        QWidget* w = widget(*form);
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();

        // The player may move and resize the window freely in between...
        w->setGeometry(40, 50, 300, 200);
        QTRY_COMPARE(w->geometry(), QRect(40, 50, 300, 200));
        QCOMPARE(form->Panel1->Width, 300);
        QCOMPARE(form->Button1->Left, 552);

        // ...until the work area changes, or the primary screen does.
        emit screen->availableGeometryChanged(area);
        QTRY_COMPARE(w->frameGeometry(), area);
        w->setGeometry(10, 10, 200, 100);
        QTRY_COMPARE(w->geometry(), QRect(10, 10, 200, 100));
        emit qGuiApp->primaryScreenChanged(screen);
        QTRY_COMPARE(w->frameGeometry(), area);
    }

    void keyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return") << int(Qt::Key_Return) << 1;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << 1;
        QTest::newRow("Space") << int(Qt::Key_Space) << 1;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0;
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << 0;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
        QTest::newRow("N") << int(Qt::Key_N) << 0;
    }
    void keyboard() {
        QFETCH(int, key);
        QFETCH(int, clicks);
        PictureSet pictures;
        auto form = shownForm();
        QWidget* button = widget(form->Button1);
        QTRY_COMPARE(QApplication::focusWidget(), button);
        int count = 0;
        const TNotifyEvent deal = form->Button1->OnClick;
        form->Button1->OnClick = [&](TObject* s) { ++count; deal(s); };

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(count, clicks);
        QCOMPARE(QApplication::focusWidget(), button);  // the only tab stop keeps the focus
        QCOMPARE(form->Image1->Tag != 0, clicks > 0);   // Enter and Space deal
        QVERIFY(widget(*form)->isVisible());
    }

    void mouseClickOnTheButtonDeals() {
        PictureSet pictures;
        auto form = shownForm();
        QTest::mouseClick(widget(form->Button1), Qt::LeftButton);
        for (int n = 1; n <= 12; ++n)
            QVERIFY(Cards[n]->Tag >= 1 && Cards[n]->Tag <= 6);
    }

    void formShowBuildsPathsAndCards() {
        auto form = shownForm();
        QVERIFY(ImageDir == u"C:\\imagens\\");
        QVERIFY(FaceFiles[3] == u"C:\\imagens\\images (3).bmp");
        for (int n = 1; n <= 6; ++n)
            QCOMPARE(QString::fromStdU16String(FaceFiles[n]), QStringLiteral("C:\\imagens\\images (%1).bmp").arg(n));
        QVERIFY(BackFile == u"C:\\imagens\\imagem.bmp");
        TImage* byNumber[] = {form->Image1, form->Image2, form->Image3, form->Image4,  form->Image5,  form->Image6,
                              form->Image7, form->Image8, form->Image9, form->Image10, form->Image11, form->Image12};
        for (int n = 1; n <= 12; ++n)
            QCOMPARE(Cards[n], byNumber[n - 1]);
        QCOMPARE(Cards[2], form->Image2);  // the leftmost card of the bottom row
        QCOMPARE(Cards[10]->Left, 282);     // the third card of the top row
        QCOMPARE(Cards[10]->Top, 114);
        QCOMPARE(ClickCount, 0);
        QCOMPARE(MatchCount, 0);
        QVERIFY(!FirstCard && !SecondCard);
        for (int n = 1; n <= 12; ++n) {
            QCOMPARE(Cards[n]->Tag, 0);
            QVERIFY(Cards[n]->Picture->Empty());
        }
    }

    void showingAgainChangesNothing() {
        PictureSet pictures;
        auto form = shownForm();
        form->Button1Click(form->Button1);
        clickCard(form->Image1);
        int tags[13];
        for (int n = 1; n <= 12; ++n)
            tags[n] = Cards[n]->Tag;
        TImage* first = FirstCard;

        widget(*form)->hide();
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(widget(*form)));
        QVERIFY(FaceFiles[3] == u"C:\\imagens\\images (3).bmp");
        QVERIFY(BackFile == u"C:\\imagens\\imagem.bmp");
        QCOMPARE(Cards[2], form->Image2);
        for (int n = 1; n <= 12; ++n)
            QCOMPARE(Cards[n]->Tag, tags[n]);
        QCOMPARE(ClickCount, 1);
        QCOMPARE(MatchCount, 0);
        QCOMPARE(FirstCard, first);
    }

    void clicksBeforeAnyDealChangeNothing() {
        PictureSet pictures;
        auto form = shownForm();
        BoxCloser boxes;
        for (int n = 1; n <= 12; ++n)
            clickCard(Cards[n]);
        QTest::mouseClick(widget(form->Panel1), Qt::LeftButton, {}, QPoint(100, 30));
        QTest::mouseClick(widget(*form), Qt::LeftButton, {}, QPoint(620, 450));
        QTest::qWait(20);
        QVERIFY(boxes.seen.empty());
        QCOMPARE(ClickCount, 0);
        QCOMPARE(MatchCount, 0);
        QVERIFY(!FirstCard && !SecondCard);
        QVERIFY(!form->Timer1->Enabled);
        for (int n = 1; n <= 12; ++n) {
            QCOMPARE(Cards[n]->Tag, 0);
            QVERIFY(Cards[n]->Picture->Empty());
            QCOMPARE(shownColour(widget(Cards[n])), 0xF0F0F0u);  // only the window background
        }
    }

    // At any scale factor the layout keeps its proportions: positions are in
    // device-independent pixels, texts fit their controls, and a picture is
    // drawn at its size in those pixels, scaled with the rest.
    void scaledLayoutFits() {
        PictureSet pictures;
        auto form = shownForm();
        QWidget* w = widget(*form);
        const qreal ratio = w->devicePixelRatioF();
        QCOMPARE(form->Image12->Left, 409);
        QCOMPARE(widget(form->Button1)->geometry(), QRect(552, 210, 105, 49));
        const QFontMetrics button(widget(form->Button1)->font());
        QVERIFY(button.horizontalAdvance(QStringLiteral("New Game")) <= 105);
        QVERIFY(button.height() < 49);
        const QFontMetrics panel(widget(form->Panel1)->font());
        QVERIFY(panel.horizontalAdvance(QStringLiteral("MEMORY GAME - JOGO DA MEMORIA")) < 698);
        QVERIFY(panel.height() < 73);

        form->Button1Click(form->Button1);
        const QImage card = widget(form->Image7)->grab().toImage();
        QCOMPARE(card.size(), (QSizeF(121, 127) * ratio).toSize());
        QCOMPARE(card.pixel(card.width() - 1, card.height() - 1) & 0xFFFFFF, PictureSet::kBack);
        QCOMPARE(card.pixel(0, 0) & 0xFFFFFF, PictureSet::kBack);
        qInfo("device pixel ratio %.2f", ratio);
    }

    // ---- accessibility --------------------------------------------------------
    // What assistive technology sees: the button, the panel's caption as a
    // label, and each card as a graphic named by its place and described by what
    // it shows, whose press action clicks it.
    void accessibleButtonAndPanel() {
        auto form = shownForm();
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(widget(form->Button1));
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("New Game"));
        QVERIFY(button->actionInterface());
        QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(widget(form->Panel1));
        QVERIFY(panel);
        QCOMPARE(panel->role(), QAccessible::StaticText);
        QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("MEMORY GAME - JOGO DA MEMORIA"));
        PictureSet pictures;
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(form->Image1->Tag, 0);  // posted: the client's call has returned first
        QTRY_VERIFY(form->Image1->Tag != 0);  // dealt
    }

    void accessibleCards_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        const int numbers[3][4] = {{1, 11, 10, 12}, {6, 7, 8, 9}, {2, 3, 4, 5}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                QTest::addRow("Image%d", numbers[r][c]) << numbers[r][c] << QStringLiteral("row %1, card %2").arg(r + 1).arg(c + 1);
    }
    void accessibleCards() {
        QFETCH(int, number);
        QFETCH(QString, name);
        PictureSet pictures;
        auto form = shownForm();
        TImage* card = Cards[number];
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget(card));
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Graphic);
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(a->text(QAccessible::Description), QStringLiteral("empty"));
        QVERIFY(a->actionInterface());
        QVERIFY(a->actionInterface()->actionNames().isEmpty());  // not in play before a deal
        form->Button1Click(form->Button1);
        QCOMPARE(a->text(QAccessible::Description), QStringLiteral("face down"));
        QCOMPARE(a->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        QVERIFY(a->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()).isEmpty());
        QVERIFY(!a->state().disabled);
        // Pressed: clicked as the mouse clicks it, from the loop, and it shows
        // its face.
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(ClickCount, 0);
        QTRY_COMPARE(ClickCount, 1);
        QCOMPARE(FirstCard, card);
        QCOMPARE(a->text(QAccessible::Description), QStringLiteral("images (%1)").arg(card->Tag));
    }

    // A found card is described as found, is unavailable, and offers no press
    // (nor does a press it is sent do anything); a card in play offers one.
    void accessibleFoundCards() {
        PictureSet pictures;
        auto form = shownForm();
        form->Button1Click(form->Button1);
        TImage* x = form->Image4;
        TImage* partner = rules::cardWith(x->Tag, x);
        const int v = x->Tag;
        auto a = [](TImage* card) { return QAccessible::queryAccessibleInterface(widget(card)); };
        a(x)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(ClickCount, 1);
        a(partner)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(MatchCount, 1);
        for (TImage* card : {x, partner}) {
            QCOMPARE(a(card)->text(QAccessible::Description), QStringLiteral("images (%1), found").arg(v));
            QVERIFY(a(card)->state().disabled);
            QVERIFY(a(card)->actionInterface()->actionNames().isEmpty());
        }
        // Asked anyway, it raises no click at all.
        int clicks = 0;
        x->OnClick = [&](TObject*) { ++clicks; };
        a(x)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();  // whatever it might have posted
        QCOMPARE(clicks, 0);
        QCOMPARE(ClickCount, 2);
        TImage* other = rules::cardWith(v == 1 ? 2 : 1);
        QVERIFY(!a(other)->state().disabled);
        QCOMPARE(a(other)->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    }

    // A press does nothing while a box is open, as a click does nothing then:
    // neither one asked while it is open (nor after it closes), nor one asked
    // before it opened that the box's own loop comes to.
    void accessiblePressWhileABoxIsOpen_data() {
        QTest::addColumn<bool>("askedWhileOpen");
        QTest::addColumn<bool>("button");
        QTest::newRow("a card, asked while the box is open") << true << false;
        QTest::newRow("a card, asked before the box opened") << false << false;
        QTest::newRow("New Game, asked while the box is open") << true << true;
        QTest::newRow("New Game, asked before the box opened") << false << true;
    }
    void accessiblePressWhileABoxIsOpen() {
        QFETCH(bool, askedWhileOpen);
        QFETCH(bool, button);
        PictureSet pictures;
        auto form = shownForm();
        form->Button1Click(form->Button1);
        form->click(form->Image1);  // a first pick, which a second pick or a deal would end
        QWidget* pressed = button ? widget(form->Button1) : widget(form->Image2);
        auto press = [&] {
            QAccessible::queryAccessibleInterface(pressed)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        };
        BoxCloser boxes([&](QMessageBox*) {
            if (askedWhileOpen)
                press();
        });
        if (!askedWhileOpen)
            press();
        ShowMessage(u"x");
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        // Whatever was posted meanwhile, and a click of the button's that a
        // press might have begun.
        QTRY_VERIFY(!static_cast<QAbstractButton*>(widget(form->Button1))->isDown());
        QCoreApplication::processEvents();
        QCOMPARE(ClickCount, 1);
        QCOMPARE(FirstCard, form->Image1);
        QCOMPARE(boxes.seen.size(), std::size_t(1));
    }

    // A press is the client's call into the game: it returns at once, and the
    // box it opens (the win message at the sixth pair) comes after, from the loop.
    void accessiblePressReturnsBeforeTheBox() {
        PictureSet pictures;
        auto form = shownForm();
        form->Button1Click(form->Button1);
        for (int v = 1; v <= 5; ++v) {
            TImage* a = rules::cardWith(v);
            form->click(a);
            form->click(rules::cardWith(v, a));
        }
        TImage* first = rules::cardWith(6);
        form->click(first);
        bool calling = false, openedDuringCall = false;
        BoxCloser boxes([&](QMessageBox*) { openedDuringCall = calling; });
        calling = true;
        QAccessible::queryAccessibleInterface(widget(rules::cardWith(6, first)))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        calling = false;
        QVERIFY(boxes.seen.empty());
        QTRY_COMPARE(boxes.seen.size(), std::size_t(1));
        QVERIFY(!openedDuringCall);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("PARAB\u00C9NS, vc venceu!!!!"));
    }

    // The program's own start-up: the first form is the main window, shown by the
    // loop, and closing it ends the loop and frees the window.
    void closingTheMainWindowEndsTheLoop() {
        resetGameState();
        QTimer::singleShot(200, [] { Form1->Close(); });
        Application->CreateForm(Form1);
        QPointer<QWidget> w = widget(*Form1);
        QVERIFY(Application->MainForm() == Form1);
        Application->Run();
        QVERIFY(w.isNull());  // freed with its controls
        QVERIFY(BackFile == u"C:\\imagens\\imagem.bmp");  // it was shown
        QVERIFY(Application->MainForm() == nullptr);
    }
};

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
