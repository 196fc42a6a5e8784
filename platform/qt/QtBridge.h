// Inside the Linux back end: the Qt objects behind the controls. Only the back
// end's own sources and its tests include this.
#pragma once

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Internal.h"
#include "platform/Timer.h"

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

inline QWidget* WidgetOf(const TControl& c) { return c.Native().widget; }
inline QWidget* WidgetOf(const TForm& f) { return f.Native().widget; }
inline QTimer* TimerOf(const TTimer& t) { return &t.Impl().timer; }

QColor ToQColor(TColor c);
QFont ToQFont(const TFont& f);

}  // namespace vcl::detail
