// Leaks on purpose, from an event handler of a real window: with every
// suppression of tests/lsan.supp in force, the sanitizer build still reports a
// leak of the program's own and fails. Run by lsan_reports_ours.sh.
#include "platform/Application.h"
#include "platform/Timer.h"

using namespace vcl;

namespace {
struct Forgotten {
    char bytes[48];
};
Forgotten* volatile forgotten = nullptr;
}  // namespace

int main() {
    Application->Initialize();
    TForm* form = nullptr;
    Application->CreateForm(form);
    auto* timer = new TTimer(form);
    timer->Interval = 1;
    timer->OnTimer = [form, timer](TObject*) {
        forgotten = new Forgotten;  // never freed
        forgotten = nullptr;
        timer->Enabled = false;
        form->Close();
    };
    timer->Enabled = true;
    Application->Run();
    return 0;
}
