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
// A face at a size, in a font's style.
QFont QtFont(const DrawnFont& drawn, const TFont& f);
// The font a text of no caption of its own (the form's) is drawn in: its face,
// or where that is missing, the first stand-in.
QFont ToQFont(const TFont& f);

}  // namespace vcl::detail
