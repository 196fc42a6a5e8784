// Inside the Linux back end: the Qt objects behind the controls. Only the back
// end's own sources and its tests include this; other programs that need the
// widgets have Widgets.h.
#pragma once

#include "Widgets.h"

#include "platform/Application.h"
#include "platform/Internal.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vcl::detail {

struct Native {
    QPointer<QWidget> widget;
};

struct TimerImpl {
    QTimer timer;
};

QColor ToQColor(TColor c);
// The font a text in that font is drawn in: its face, or where that is missing
// the stand-in in which the caption fits the width (none given: no caption).
QFont ToQFont(const TFont& f, const String& caption = {}, int innerWidth = 0);

}  // namespace vcl::detail
