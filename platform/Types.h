// Basic types of the platform layer: strings, objects, events and properties.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vcl {

// Strings are UTF-16, as the window system and the picture paths use them.
using String = std::u16string;

String IntToStr(std::int64_t value);
std::string ToUtf8(std::u16string_view s);
String FromUtf8(std::string_view s);

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An event handler: a method of a form, called with the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A value read and written through its owner's getter and setter, so that
// `Timer1->Enabled = true` starts the timer.
template <class Owner, class T, T (Owner::*Get)() const, void (Owner::*Set)(T)>
class Property {
public:
    explicit Property(Owner* owner) : owner_(owner) {}
    Property(const Property&) = delete;
    operator T() const { return (owner_->*Get)(); }
    Property& operator=(T value) {
        (owner_->*Set)(std::move(value));
        return *this;
    }
    Property& operator=(const Property& other) { return *this = static_cast<T>(other); }

private:
    Owner* owner_;
};

// A fixed array indexed from Lo to Hi, checked on every access.
template <class T, int Lo, int Hi>
class IndexedArray {
public:
    static_assert(Lo <= Hi);
    T& operator[](int i) { return items_.at(static_cast<std::size_t>(i - Lo)); }
    const T& operator[](int i) const { return items_.at(static_cast<std::size_t>(i - Lo)); }

private:
    std::array<T, Hi - Lo + 1> items_{};
};

}  // namespace vcl
