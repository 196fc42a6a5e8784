// The application object: start-up, the event loop, and the error box for
// every failure that escapes an event handler.
#pragma once

#include "Errors.h"
#include "Form.h"

#include <memory>

namespace vcl {

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Brings up the window system (the command line is not passed on to it)
    // and the application icon.
    void Initialize();

    // The main window has its own taskbar button, showing its caption. Every
    // top-level window has one on the supported systems, so this is kept for
    // the program's sake only.
    bool MainFormOnTaskBar = false;

    // Creates a form owned by the application; the first becomes the main window.
    // A form that cannot be made ends the program: its failure is shown in the
    // error box, then the process exits with code 1.
    template <class T>
    void CreateForm(T*& Reference) {
        try {
            Reference = new T(this);
        } catch (...) {
            cannotStart();
        }
        if (!mainForm_)
            mainForm_ = Reference;
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main window, then dispatches events until it is closed; then
    // frees the forms, and after them the window system's own objects.
    void Run();

    // The program file's name, as the message boxes' caption.
    String Title() const;

    void ShowException(const Exception& E);

    struct Impl;  // the back end's

private:
    [[noreturn]] void cannotStart() noexcept;  // inside the handler of the failure

    std::unique_ptr<Impl> impl_;
    TForm* mainForm_ = nullptr;
};

// Never destroyed: the forms go at the end of Run, before the window system
// does; a process that the window system ends from inside (its display lost)
// runs nothing of ours after the toolkit's own objects are gone.
extern TApplication* const Application;

// The title for a program file: its name without the folder, cut at the first
// dot, and every character after the first in lower case. Folders end at a `/`
// (and on Windows at a `\` too).
String TitleFromFileName(const String& FileName);

}  // namespace vcl
