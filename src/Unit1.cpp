/*
 * Runs a memory game on one form: twelve picture cards, a deal button and a one-second turn-back
 * timer. The constructor builds the controls and binds their events; showing the form then fills
 * the file names and the Cards table, which a deal and a timer tick both read. A deal gives every
 * card a value in its Tag, and card clicks pass through a Tag check into click, where the parity
 * of ClickCount decides between first and second pick. A pair has its Tags zeroed, while a
 * mismatch starts the timer, whose tick turns down the cards still in play.
 */
#include "Unit1.h"

#include "platform/Dialogs.h"
#include "platform/Random.h"

#include <exception>
#include <utility>

using namespace vcl;

TForm1* Form1 = nullptr;

String ImageDir;
IndexedArray<String, 1, 6> FaceFiles;
String BackFile;
IndexedArray<TImage*, 1, 12> Cards;
TImage* FirstCard = nullptr;
TImage* SecondCard = nullptr;
std::int32_t ClickCount = 0;
std::int32_t MatchCount = 0;

namespace {

// Runs its action when the scope is left because of a failure, which goes on.
template <class F>
class OnFailure {
public:
    explicit OnFailure(F f) : f_(std::move(f)) {}
    OnFailure(const OnFailure&) = delete;
    ~OnFailure() {
        // Compared with the count taken at construction rather than with zero, so a guard made
        // while another exception is already unwinding does not mistake that one for a failure of
        // its own scope.
        if (std::uncaught_exceptions() > pending_)
            f_();
    }

private:
    F f_;
    int pending_ = std::uncaught_exceptions();
};

TFont font(String name, int height, TColor color, TFontStyles style, TFontCharset charset) {
    TFont f;
    f.Name = std::move(name);
    f.Height = height;
    f.Color = color;
    f.Style = style;
    f.Charset = charset;
    return f;
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
    Caption = u"Form1";
    ClientWidth = 698;
    ClientHeight = 550;
    Color = clBtnFace;
    Font = font(u"Tahoma", -11, clWindowText, 0, DEFAULT_CHARSET);
    OnShow = [this](TObject* Sender) { FormShow(Sender); };

    // The form is passed as owner, so nothing here deletes the images. The member pointer is
    // captured by value because the click arrives long after this lambda's parameters are gone.
    auto card = [this](int left, int top, void (TForm1::*handler)(TObject*)) {
        auto* image = new TImage(this);
        image->SetBounds(left, top, 121, 127);
        image->OnClick = [this, handler](TObject* Sender) { (this->*handler)(Sender); };
        return image;
    };
    // Created in the order of their numbers; placed row by row, not in that order.
    Image1 = card(28, 114, &TForm1::Image1Click);
    Image2 = card(28, 380, &TForm1::Image2Click);
    Image3 = card(155, 380, &TForm1::Image3Click);
    Image4 = card(282, 380, &TForm1::Image4Click);
    Image5 = card(409, 380, &TForm1::Image5Click);
    Image6 = card(28, 247, &TForm1::Image6Click);
    Image7 = card(155, 247, &TForm1::Image7Click);
    Image8 = card(282, 247, &TForm1::Image8Click);
    Image9 = card(409, 247, &TForm1::Image9Click);
    Image10 = card(282, 114, &TForm1::Image10Click);
    Image11 = card(155, 114, &TForm1::Image11Click);
    Image12 = card(409, 114, &TForm1::Image12Click);

    Button1 = new TButton(this);
    Button1->SetBounds(552, 210, 105, 49);
    Button1->Caption = u"New Game";
    Button1->Font = font(u"Nueva Std Cond", -24, clYellow, fsBold, ANSI_CHARSET);
    Button1->TabOrder = 0;
    Button1->TabStop = true;
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };

    Panel1 = new TPanel(this);
    Panel1->SetBounds(0, 0, 698, 73);
    Panel1->Align = TAlign::alTop;
    Panel1->Caption = u"MEMORY GAME - JOGO DA MEMORIA";
    Panel1->Font = font(u"Rockwell", -19, clWindowText, fsBold, ANSI_CHARSET);
    Panel1->TabOrder = 1;

    // For assistive technology: a card that shows the back picture is face down.
    PictureDescriptions[u"imagem.bmp"] = u"face down";

    Timer1 = new TTimer(this);
    Timer1->Interval = 1000;
    Timer1->Enabled = false;
    Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };
}

// Has to run before the first deal, which dereferences Cards. For n = 3 the face file is
// "C:\imagens\images (3).bmp".
void TForm1::FormShow(TObject*) {
    ImageDir = u"C:\\imagens\\";
    for (int n = 1; n <= 6; ++n)
        FaceFiles[n] = ImageDir + u"images (" + IntToStr(n) + u").bmp";
    Cards[1] = Image1;
    Cards[2] = Image2;
    Cards[3] = Image3;
    Cards[4] = Image4;
    Cards[5] = Image5;
    Cards[6] = Image6;
    Cards[7] = Image7;
    Cards[8] = Image8;
    Cards[9] = Image9;
    Cards[10] = Image10;
    Cards[11] = Image11;
    Cards[12] = Image12;
    BackFile = u"C:\\imagens\\imagem.bmp";
}

void TForm1::Button1Click(TObject*) {
    IndexedArray<std::int32_t, 1, 6> PairCounts;
    for (int v = 1; v <= 6; ++v)
        PairCounts[v] = 0;
    for (int i = 1; i <= 12; ++i) {
        // Draws again while the value already lies on two cards. This ends because at most 11 of
        // the 12 places are taken before any card: if 1 to 5 are used up, only a 6 gets through.
        int v = Random(6) + 1;
        while (PairCounts[v] == 2)
            v = Random(6) + 1;
        PairCounts[v] += 1;
        Cards[i]->Tag = v;
        Cards[i]->Picture->LoadFromFile(BackFile);
    }
    // Reached only when all twelve backs have loaded; a load that throws leaves both counters as
    // they were.
    ClickCount = 0;
    MatchCount = 0;
}

void TForm1::click(TImage* index) {
    // The first pick clicked again is no second pick: pairing a card with itself
    // would leave its partner without one for the rest of the game.
    if (ClickCount % 2 != 0 && index == FirstCard)
        return;
    // ClickCount changes only at the end of the method, so this test and the next see the same
    // parity and one reveal takes exactly one branch.
    if (ClickCount % 2 == 0) {
        FirstCard = index;
        index->Picture->LoadFromFile(FaceFiles[index->Tag]);
    }
    if (ClickCount % 2 != 0) {
        SecondCard = index;
        index->Picture->LoadFromFile(FaceFiles[index->Tag]);
        if (SecondCard->Tag == FirstCard->Tag) {
            // Zero makes the click handlers ignore both cards and the tick pass over them, so they
            // stay face up.
            FirstCard->Tag = 0;
            SecondCard->Tag = 0;
            MatchCount += 1;
        } else {
            Timer1->Enabled = true;
        }
    }
    // The box is modal and opens before the increment: in a game without a mismatch, ClickCount is
    // still 11 while it shows.
    if (MatchCount == 6)
        ShowMessage(u"PARAB\u00C9NS, vc venceu!!!!");
    // Skipped when a picture load or the timer start throws, so the next click counts as the same
    // pick again.
    ClickCount += 1;
}

// Tag is 0 for a matched card, and click would use it as an index into FaceFiles, which starts at
// 1.
void TForm1::Image1Click(TObject*) { if (Image1->Tag != 0) click(Image1); }
void TForm1::Image11Click(TObject*) { if (Image11->Tag != 0) click(Image11); }
void TForm1::Image10Click(TObject*) { if (Image10->Tag != 0) click(Image10); }
void TForm1::Image12Click(TObject*) { if (Image12->Tag != 0) click(Image12); }
void TForm1::Image6Click(TObject*) { if (Image6->Tag != 0) click(Image6); }
void TForm1::Image7Click(TObject*) { if (Image7->Tag != 0) click(Image7); }
void TForm1::Image8Click(TObject*) { if (Image8->Tag != 0) click(Image8); }
void TForm1::Image9Click(TObject*) { if (Image9->Tag != 0) click(Image9); }
void TForm1::Image2Click(TObject*) { if (Image2->Tag != 0) click(Image2); }
void TForm1::Image3Click(TObject*) { if (Image3->Tag != 0) click(Image3); }
void TForm1::Image4Click(TObject*) { if (Image4->Tag != 0) click(Image4); }
void TForm1::Image5Click(TObject*) { if (Image5->Tag != 0) click(Image5); }

void TForm1::Timer1Timer(TObject*) {
    // A back picture that cannot be loaded would otherwise fail again every second.
    OnFailure stopOnFailure([this] { Timer1->Enabled = false; });
    // Covers every card in play, not just the mismatched two; a first pick made during the wait is
    // turned down too, but FirstCard and ClickCount still hold it.
    for (int i = 1; i <= 12; ++i)
        if (Cards[i]->Tag != 0)
            Cards[i]->Picture->LoadFromFile(BackFile);
    // The timer repeats by itself; switching it off here makes each wait a single tick.
    Timer1->Enabled = false;
}
