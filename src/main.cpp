// The program's entry. It takes no command line.
#include "Unit1.h"

int main() {
    vcl::Application->Initialize();
    vcl::Application->MainFormOnTaskBar = true;
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
    return 0;
}
