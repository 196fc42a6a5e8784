/*
 * Runs event handlers, turns failures that escape them into error boxes, and derives a title from
 * a file name. Dispatch tells pending picture changes, marks its event as current, calls the
 * handler and tells what it changed. Whatever is thrown on the way goes to ShowCurrentException,
 * which sorts it by type and hands a message to ShowException.
 */
#include "Application.h"

#include "Dialogs.h"
#include "Internal.h"

#include <cstdlib>
#include <new>

namespace vcl {

TApplication* const Application = new TApplication;

void TApplication::ShowException(const Exception& E) {
    detail::TellChangesBeforeBox();  // what changed before the failure
    ShowErrorBox(ErrorBoxText(E.Message()));
}

void TApplication::cannotStart() noexcept {
    detail::ShowCurrentException();
    std::exit(EXIT_FAILURE);
}

String TitleFromFileName(const String& FileName) {
#ifdef _WIN32
    const auto slash = FileName.find_last_of(u"\\/");
#else
    const auto slash = FileName.find_last_of(u'/');
#endif
    String name = slash == String::npos ? FileName : FileName.substr(slash + 1);
    // The first dot counts, not the last: "GAME.v2.exe" becomes "Game".
    const auto dot = name.find(u'.');
    if (dot != String::npos)
        name.resize(dot);
    if (name.size() > 1) {
        const String rest = detail::LowerCase(name.substr(1));
        name.resize(1);
        name += rest;
    }
    return name;
}

namespace detail {

// Call it only inside a catch block: the bare throw raises the exception being handled again, and
// with none the program would terminate.
void ShowCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const Exception& e) {
            Application->ShowException(e);
        } catch (const std::bad_alloc&) {
            Application->ShowException(Exception(u"Out of memory"));
        } catch (const std::exception& e) {
            Application->ShowException(Exception(FromUtf8(e.what())));
        } catch (...) {
            Application->ShowException(Exception(u"Unknown failure"));
        }
    } catch (...) {
        // Even the error box failed: nothing more can be shown, and nothing may
        // reach the window system.
    }
}

void Dispatch(const TNotifyEvent& handler, TObject* Sender) noexcept {
    if (!handler)
        return;
    try {
        TellChangesBeforeEvent();  // what changed outside any event, on its own
    } catch (...) {
        ShowCurrentException();
    }
    // Outlives the catch below, so when the handler throws, the changes told before the error box
    // still count as this sender's event.
    const HandledEvent event(Sender);
    try {
        handler(Sender);
        TellChanges();
    } catch (...) {
        ShowCurrentException();
    }
}

}  // namespace detail
}  // namespace vcl
