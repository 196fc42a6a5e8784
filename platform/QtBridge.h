// Inside the platform layer: the Qt objects behind the controls. Only the
// layer's own sources and the tests include this.
#pragma once

#include "Application.h"
#include "Controls.h"
#include "Form.h"
#include "Timer.h"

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

// Calls an event handler. Whatever it raises ends there and is shown in the
// error box: no exception ever unwinds through Qt.
void Dispatch(const TNotifyEvent& handler, TObject* Sender) noexcept;

// For tests: the next timer starts fail as if the system had no timer left.
void SetTimerStartsFail(bool fail);

}  // namespace vcl::detail
