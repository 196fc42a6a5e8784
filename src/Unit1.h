// The main window and the state of the one game.
#pragma once

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Timer.h"

#include <cstdint>

class TForm1 : public vcl::TForm {
public:
    vcl::TButton* Button1;
    vcl::TPanel* Panel1;
    vcl::TImage* Image1;
    vcl::TImage* Image2;
    vcl::TImage* Image3;
    vcl::TImage* Image4;
    vcl::TImage* Image5;
    vcl::TImage* Image6;
    vcl::TImage* Image7;
    vcl::TImage* Image8;
    vcl::TImage* Image9;
    vcl::TImage* Image10;
    vcl::TImage* Image11;
    vcl::TImage* Image12;
    vcl::TTimer* Timer1;

    void click(vcl::TImage* index);
    void FormShow(vcl::TObject* Sender);
    void Button1Click(vcl::TObject* Sender);
    void Image1Click(vcl::TObject* Sender);
    void Image11Click(vcl::TObject* Sender);
    void Image10Click(vcl::TObject* Sender);
    void Image12Click(vcl::TObject* Sender);
    void Image6Click(vcl::TObject* Sender);
    void Image7Click(vcl::TObject* Sender);
    void Image8Click(vcl::TObject* Sender);
    void Image9Click(vcl::TObject* Sender);
    void Image2Click(vcl::TObject* Sender);
    void Image3Click(vcl::TObject* Sender);
    void Image4Click(vcl::TObject* Sender);
    void Image5Click(vcl::TObject* Sender);
    void Timer1Timer(vcl::TObject* Sender);

    explicit TForm1(vcl::TComponent* Owner);
};

extern TForm1* Form1;

// The game state: one game per process. A card's value lives in its Tag:
// 0 out of play, 1..6 the number of its face picture.
extern vcl::String ImageDir;
extern vcl::IndexedArray<vcl::String, 1, 6> FaceFiles;
extern vcl::String BackFile;
extern vcl::IndexedArray<vcl::TImage*, 1, 12> Cards;  // not owned: the window owns its controls
extern vcl::TImage* FirstCard;
extern vcl::TImage* SecondCard;
extern std::int32_t ClickCount;  // reveals completed since the last complete deal; odd: a second pick is due
extern std::int32_t MatchCount;  // pairs found since the last complete deal
