// A window of the game for a test, with the game state as at program start.
#pragma once

#include "GameState.h"
#include "TestSupport.h"

#include <memory>

namespace testing {

inline QWidget* widget(vcl::TControl* c) { return vcl::detail::WidgetOf(*c); }
inline QWidget* widget(vcl::TForm& f) { return vcl::detail::WidgetOf(f); }

// Creates the window and shows it, as the program does at start-up.
inline std::unique_ptr<TForm1> shownForm() {
    resetGameState();
    auto form = std::make_unique<TForm1>(nullptr);
    form->Show();
    if (!QTest::qWaitForWindowExposed(widget(*form)))
        qWarning("window not exposed");
    return form;
}

// A left click on a card, pressed and released over its middle.
inline void clickCard(vcl::TImage* card) { QTest::mouseClick(widget(card), Qt::LeftButton, {}, QPoint(60, 63)); }

}  // namespace testing
