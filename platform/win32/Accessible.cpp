// The form's client area for assistive technology (IAccessible): its children
// are the panel's caption, the picture controls, which have no windows of
// their own, and the push button. The panel and the button are windows: each
// is also an object of its own, the panel's served here, the button's the
// system's. The same names, descriptions and order as on every system
// (Accessibility.h).
#include "Win32Bridge.h"

#include "platform/Accessibility.h"

#include <oleacc.h>

#include <new>
#include <string>
#include <vector>

namespace vcl::detail {
namespace {

// Accessibility's libraries are loaded when a client first asks: a game
// nobody reads costs nothing of them at start-up.
BSTR text(const String& s) {
    static const auto alloc = SystemFunction<BSTR(WINAPI*)(const OLECHAR*, UINT)>(L"oleaut32.dll", "SysAllocStringLen");
    return alloc ? alloc(reinterpret_cast<const OLECHAR*>(s.data()), UINT(s.size())) : nullptr;
}

HRESULT answer(BSTR* out, const String& s) {
    *out = text(s);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT nothing(BSTR* out) {
    *out = nullptr;
    return S_FALSE;
}

void empty(VARIANT* v) { v->vt = VT_EMPTY; }

void number(VARIANT* v, LONG n) {
    v->vt = VT_I4;
    v->lVal = n;
}

// The system's own object for a window.
IDispatch* standardObject(HWND h, LONG id) {
    static const auto create =
        SystemFunction<HRESULT(WINAPI*)(HWND, LONG, REFIID, void**)>(L"oleacc.dll", "CreateStdAccessibleObject");
    void* object = nullptr;
    if (!h || !create || FAILED(create(h, id, __uuidof(IDispatch), &object)))
        return nullptr;
    return static_cast<IDispatch*>(object);
}

// The interface's type information, which late binding goes through: the
// system registers it with oleacc.dll.
ITypeInfo* loadTypeInfo() {
    static constexpr GUID kLibrary = {0x1ea4dbf0, 0x3c3b, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    static const auto load =
        SystemFunction<HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, ITypeLib**)>(L"oleaut32.dll", "LoadRegTypeLib");
    ITypeLib* library = nullptr;
    if (!load || FAILED(load(kLibrary, 1, 1, LOCALE_NEUTRAL, &library)))
        return nullptr;
    ITypeInfo* info = nullptr;
    if (FAILED(library->GetTypeInfoOfGuid(__uuidof(IAccessible), &info)))
        info = nullptr;
    library->Release();
    return info;
}

// The child id, however a client passes it: as the system's own objects take
// it, a 16-bit number too, or a reference to a variant that holds one; left
// out (DISP_E_PARAMNOTFOUND, as late binding passes a missing argument) or
// empty, it is the object itself.
bool childId(const VARIANT& child, LONG& id) {
    const VARIANT* v = &child;
    for (int depth = 0; v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal && depth < 4; ++depth)
        v = v->pvarVal;
    switch (v->vt) {
    case VT_I4: id = v->lVal; return true;
    case VT_I2: id = v->iVal; return true;
    case VT_BYREF | VT_I4:
        if (!v->plVal)
            return false;
        id = *v->plVal;
        return true;
    case VT_BYREF | VT_I2:
        if (!v->piVal)
            return false;
        id = *v->piVal;
        return true;
    case VT_EMPTY: id = CHILDID_SELF; return true;
    case VT_ERROR: id = CHILDID_SELF; return v->scode == DISP_E_PARAMNOTFOUND;
    default: return false;
    }
}

// UIA_E_ELEMENTNOTENABLED: the part is there and cannot be used now.
constexpr HRESULT kNotEnabled = HRESULT(0x80040200);

int live = 0;  // objects not yet freed, for the tests

// An answer to a client never raises into the system's object layer: what
// answering raises is an error code.
template <class F>
HRESULT guarded(F&& answer) noexcept {
    try {
        return answer();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// A client area for assistive technology: a form's, whose children are its
// controls, or the panel's own window's, which has none.
class ClientAccessible final : public IAccessible, public IOleWindow {
public:
    ClientAccessible(TForm& form, TControl* own) : form_(&form), own_(own) { ++live; }
    ~ClientAccessible() {
        if (dispatch_)
            dispatch_->Release();
        if (info_)
            info_->Release();
        --live;
    }

    // The form or the control is going: clients that still hold the object
    // are told so.
    void disconnect() {
        form_ = nullptr;
        own_ = nullptr;
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible))
            *out = static_cast<IAccessible*>(this);
        else if (iid == __uuidof(IOleWindow))
            *out = static_cast<IOleWindow*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

    // IOleWindow: the window it belongs to (WindowFromAccessibleObject asks).
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window)
            return E_POINTER;
        *window = nullptr;
        if (!form_)
            return CO_E_OBJNOTCONNECTED;
        *window = ownWindow();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IDispatch, for clients that bind late, through the system's own
    // dispatcher over the interface's type information. Where the system has
    // none, there is nothing to bind through: no type information, and
    // E_NOTIMPL for names and calls (clients call the interface itself).
    // However such a client passes the child, the methods take it as the
    // system's own objects do (childId).
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        return guarded([&]() -> HRESULT {
            if (!n)
                return E_POINTER;
            *n = typeInfo() ? 1 : 0;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
        return guarded([&]() -> HRESULT {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            ITypeInfo* info = typeInfo();
            if (index != 0 || !info)
                return DISP_E_BADINDEX;
            info->AddRef();
            *out = info;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
        return guarded([&]() -> HRESULT {
            const Dispatcher d = dispatcher();
            return d ? d->GetIDsOfNames(iid, names, count, locale, ids) : E_NOTIMPL;
        });
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argument) override {
        return guarded([&]() -> HRESULT {
            const Dispatcher d = dispatcher();
            return d ? d->Invoke(id, iid, locale, flags, params, result, exception, argument) : E_NOTIMPL;
        });
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return guarded([&]() -> HRESULT {
            if (!parent)
                return E_POINTER;
            *parent = nullptr;
            if (!form_)
                return CO_E_OBJNOTCONNECTED;
            *parent = standardObject(ownWindow(), OBJID_WINDOW);
            return *parent ? S_OK : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return guarded([&]() -> HRESULT {
            if (!count)
                return E_POINTER;
            if (!form_)
                return CO_E_OBJNOTCONNECTED;
            *count = LONG(children().size());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        return guarded([&]() -> HRESULT {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            TControl* c = nullptr;
            LONG id = 0;
            if (HRESULT r = controlOf(child, c, id); r != S_OK)
                return r;
            if (id == CHILDID_SELF)
                return E_INVALIDARG;
            // A control with a window of its own is an object of its own, its
            // window's; the picture controls are simple elements of this one.
            *out = standardObject(HwndOf(*c), OBJID_WINDOW);
            return *out ? S_OK : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return guarded([&]() -> HRESULT {
            if (!name)
                return E_POINTER;
            *name = nullptr;
            TControl* c = nullptr;
            if (HRESULT r = controlOf(child, c); r != S_OK)
                return r;
            if (!c)
                return answer(name, form_->GetCaption());
            if (auto* image = dynamic_cast<TImage*>(c))
                return answer(name, AccessibleName(*image));
            return answer(name, static_cast<TTextControl*>(c)->GetCaption());
        });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return guarded([&]() -> HRESULT { return noText(child, value); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return guarded([&]() -> HRESULT {
            if (!description)
                return E_POINTER;
            *description = nullptr;
            TControl* c = nullptr;
            if (HRESULT r = controlOf(child, c); r != S_OK)
                return r;
            if (auto* image = dynamic_cast<TImage*>(c))
                return answer(description, AccessibleDescription(*image));
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return guarded([&]() -> HRESULT {
            if (!role)
                return E_POINTER;
            empty(role);
            TControl* c = nullptr;
            if (HRESULT r = controlOf(child, c); r != S_OK)
                return r;
            number(role, !c                          ? ROLE_SYSTEM_CLIENT
                         : dynamic_cast<TImage*>(c)  ? ROLE_SYSTEM_GRAPHIC
                         : dynamic_cast<TButton*>(c) ? ROLE_SYSTEM_PUSHBUTTON
                                                     : ROLE_SYSTEM_STATICTEXT);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return guarded([&]() -> HRESULT {
            if (!state)
                return E_POINTER;
            empty(state);
            TControl* c = nullptr;
            if (HRESULT r = controlOf(child, c); r != S_OK)
                return r;
            const HWND form = HwndOf(*form_);
            LONG s = 0;
            if (!IsWindowVisible(form) || IsIconic(form))
                s |= STATE_SYSTEM_INVISIBLE;
            if (!IsWindowEnabled(form))  // a box is open
                s |= STATE_SYSTEM_UNAVAILABLE;
            if (dynamic_cast<TPanel*>(c))
                s |= STATE_SYSTEM_READONLY;
            if (auto* image = dynamic_cast<TImage*>(c); image && AccessibleFound(*image))
                s |= STATE_SYSTEM_UNAVAILABLE;
            if (dynamic_cast<TButton*>(c)) {
                s |= STATE_SYSTEM_FOCUSABLE;
                if (GetFocus() == HwndOf(*c))
                    s |= STATE_SYSTEM_FOCUSED;
            }
            number(state, s);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return guarded([&]() -> HRESULT { return noText(child, help); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return guarded([&]() -> HRESULT {
            if (!file || !topic)
                return E_POINTER;
            *topic = 0;
            return noText(child, file);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return guarded([&]() -> HRESULT {
            return noText(child, shortcut);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        return guarded([&]() -> HRESULT {
            if (!focus)
                return E_POINTER;
            empty(focus);
            if (!form_)
                return CO_E_OBJNOTCONNECTED;
            const HWND f = GetFocus();
            if (!f)
                return S_FALSE;
            if (f == ownWindow())
                number(focus, CHILDID_SELF);
            const std::vector<TControl*> all = children();
            for (std::size_t i = 0; i < all.size(); ++i)
                if (HwndOf(*all[i]) == f)
                    number(focus, LONG(i + 1));
            return focus->vt == VT_EMPTY ? S_FALSE : S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return guarded([&]() -> HRESULT {
            if (!selection)
                return E_POINTER;
            empty(selection);
            return form_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return guarded([&]() -> HRESULT {
            if (!action)
                return E_POINTER;
            *action = nullptr;
            TControl* c = nullptr;
            if (HRESULT r = controlOf(child, c); r != S_OK)
                return r;
            if (offersPress(c))
                return answer(action, u"Press");
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT child) override {
        return guarded([&]() -> HRESULT {
            TControl* c = nullptr;
            const HRESULT r = controlOf(child, c);
            return r == S_OK ? S_FALSE : r;
        });
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        return guarded([&]() -> HRESULT {
            if (!left || !top || !width || !height)
                return E_POINTER;
            TControl* c = nullptr;
            if (HRESULT r = controlOf(child, c); r != S_OK)
                return r;
            const RECT r = onScreen(c);
            *left = r.left;
            *top = r.top;
            *width = r.right - r.left;
            *height = r.bottom - r.top;
            return S_OK;
        });
    }
    // Up, down, left and right by place on the form; next and previous in
    // reading order; the first and last child from the client area itself.
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return guarded([&]() -> HRESULT {
            if (!end)
                return E_POINTER;
            empty(end);
            TControl* c = nullptr;
            LONG at = 0;
            if (HRESULT r = controlOf(start, c, at); r != S_OK)
                return r;
            const std::vector<TControl*> all = children();
            const LONG count = LONG(all.size());
            const bool self = at == CHILDID_SELF;
            LONG to = 0;
            switch (direction) {
            case NAVDIR_FIRSTCHILD:
                to = self && count ? 1 : 0;
                break;
            case NAVDIR_LASTCHILD:
                to = self ? count : 0;
                break;
            case NAVDIR_NEXT:
                to = !self && at < count ? at + 1 : 0;
                break;
            case NAVDIR_PREVIOUS:
                to = !self && at > 1 ? at - 1 : 0;
                break;
            case NAVDIR_UP:
            case NAVDIR_DOWN:
            case NAVDIR_LEFT:
            case NAVDIR_RIGHT:
                if (!self)
                    to = idOf(AccessibleNeighbour(*form_, *c, direction == NAVDIR_UP     ? AccessibleDirection::Up
                                                              : direction == NAVDIR_DOWN ? AccessibleDirection::Down
                                                              : direction == NAVDIR_LEFT ? AccessibleDirection::Left
                                                                                         : AccessibleDirection::Right));
                break;
            default:
                return E_INVALIDARG;
            }
            if (!to)
                return S_FALSE;
            number(end, to);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
        return guarded([&]() -> HRESULT {
            if (!hit)
                return E_POINTER;
            empty(hit);
            if (!form_)
                return CO_E_OBJNOTCONNECTED;
            const POINT p{x, y};
            RECT r = onScreen(own_);
            if (!PtInRect(&r, p))
                return S_FALSE;
            number(hit, CHILDID_SELF);
            const std::vector<TControl*> all = children();
            for (std::size_t i = 0; i < all.size(); ++i)
                if (r = onScreen(all[i]); PtInRect(&r, p)) {
                    // A control with a window is found as its own object, which
                    // the lookup goes on into.
                    if (IDispatch* object = standardObject(HwndOf(*all[i]), OBJID_WINDOW)) {
                        hit->vt = VT_DISPATCH;
                        hit->pdispVal = object;
                    } else {
                        number(hit, LONG(i + 1));
                    }
                    break;
                }
            return S_OK;
        });
    }
    // A press clicks as the mouse does. It is posted, so that the client's
    // call returns at once even when the click opens a box: the form runs it
    // when it gets there, unless a box has opened by then. While a box is
    // open the parts are unavailable, and a press fails as UI Automation's
    // does on a part that is not enabled.
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return guarded([&]() -> HRESULT {
            TControl* c = nullptr;
            LONG id = 0;
            if (HRESULT r = controlOf(child, c, id); r != S_OK)
                return r;
            if (!dynamic_cast<TButton*>(c) && !offersPress(c))
                return DISP_E_MEMBERNOTFOUND;
            const HWND form = HwndOf(*form_);
            if (!IsWindowEnabled(form))
                return kNotEnabled;
            return PressMessage() && PostMessageW(form, PressMessage(), WPARAM(id), 0) ? S_OK : E_FAIL;
        });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // A push button, or a card in play.
    static bool offersPress(const TControl* c) {
        const auto* image = dynamic_cast<const TImage*>(c);
        return dynamic_cast<const TButton*>(c) || (image && AccessibleInPlay(*image));
    }
    // The window whose client area this is.
    HWND ownWindow() const { return own_ ? HwndOf(*own_) : HwndOf(*form_); }
    std::vector<TControl*> children() const { return own_ ? std::vector<TControl*>{} : AccessibleChildren(*form_); }

    // The control a child names; none for the form's client area itself.
    HRESULT controlOf(const VARIANT& child, TControl*& control) const {
        LONG id = 0;
        return controlOf(child, control, id);
    }
    HRESULT controlOf(const VARIANT& child, TControl*& control, LONG& id) const {
        if (!form_)
            return CO_E_OBJNOTCONNECTED;
        if (!childId(child, id))
            return E_INVALIDARG;
        if (id == CHILDID_SELF) {
            control = own_;
            return S_OK;
        }
        const std::vector<TControl*> all = children();
        if (id < 1 || id > LONG(all.size()))
            return E_INVALIDARG;
        control = all[std::size_t(id - 1)];
        return S_OK;
    }
    LONG idOf(const TControl* c) const {
        const std::vector<TControl*> all = children();
        for (std::size_t i = 0; c && i < all.size(); ++i)
            if (all[i] == c)
                return LONG(i + 1);
        return 0;
    }
    // A control's rectangle, or the form's client area, on the screen.
    RECT onScreen(const TControl* c) const {
        const HWND form = HwndOf(*form_);
        RECT r;
        if (c)
            r = BoundsOf(*c);
        else
            GetClientRect(form, &r);
        MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    HRESULT noText(const VARIANT& child, BSTR* out) const {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        TControl* c = nullptr;
        const HRESULT r = controlOf(child, c);
        return r == S_OK ? nothing(out) : r;
    }

    ITypeInfo* typeInfo() {
        if (!info_ && !infoTried_) {
            infoTried_ = true;
            info_ = loadTypeInfo();
        }
        return info_;
    }
    // The system's dispatcher, made on first use as a part of this object;
    // held for one call.
    class Dispatcher {
    public:
        explicit Dispatcher(IDispatch* d = nullptr) : d_(d) {}
        ~Dispatcher() {
            if (d_)
                d_->Release();
        }
        Dispatcher(const Dispatcher&) = delete;
        Dispatcher& operator=(const Dispatcher&) = delete;
        IDispatch* operator->() const { return d_; }
        explicit operator bool() const { return d_ != nullptr; }

    private:
        IDispatch* d_;
    };
    Dispatcher dispatcher() {
        static const auto create =
            SystemFunction<HRESULT(WINAPI*)(IUnknown*, void*, ITypeInfo*, IUnknown**)>(L"oleaut32.dll",
                                                                                       "CreateStdDispatch");
        if (!dispatch_ && create && typeInfo()) {
            IAccessible* self = this;
            if (FAILED(create(self, self, info_, &dispatch_)))
                dispatch_ = nullptr;
        }
        void* d = nullptr;
        if (!dispatch_ || FAILED(dispatch_->QueryInterface(__uuidof(IDispatch), &d)))
            return Dispatcher();
        return Dispatcher(static_cast<IDispatch*>(d));
    }

    TForm* form_;
    TControl* own_;  // the panel, for its window's object
    ULONG refs_ = 1;
    ITypeInfo* info_ = nullptr;
    bool infoTried_ = false;
    IUnknown* dispatch_ = nullptr;
};

LRESULT serve(IAccessible* object, WPARAM w) {
    static const auto lresult =
        SystemFunction<LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN)>(L"oleacc.dll", "LresultFromObject");
    return lresult ? lresult(__uuidof(IAccessible), w, object) : 0;
}

}  // namespace

LRESULT AnswerGetObject(TForm& form, WPARAM w, LPARAM l) {
    if (static_cast<LONG>(l) != OBJID_CLIENT || !EnterApartment())
        return 0;
    Native& n = form.Native();
    if (!n.accessible)
        n.accessible = new (std::nothrow) ClientAccessible(form, nullptr);
    return n.accessible ? serve(n.accessible, w) : 0;
}

LRESULT AnswerGetObject(TPanel& panel, WPARAM w, LPARAM l) {
    if (static_cast<LONG>(l) != OBJID_CLIENT || !panel.Parent() || !EnterApartment())
        return 0;
    Native& n = panel.Native();
    if (!n.accessible)
        n.accessible = new (std::nothrow) ClientAccessible(*panel.Parent(), &panel);
    return n.accessible ? serve(n.accessible, w) : 0;
}

void ReleaseAccessible(Native& n) {
    if (auto* object = static_cast<ClientAccessible*>(n.accessible)) {
        object->disconnect();
        // What clients in other processes hold of it is let go of now.
        static const auto disconnect =
            SystemFunction<HRESULT(WINAPI*)(IUnknown*, DWORD)>(L"ole32.dll", "CoDisconnectObject");
        if (disconnect)
            disconnect(static_cast<IAccessible*>(object), 0);
        object->Release();
        n.accessible = nullptr;
    }
}

LONG AccessibleChildId(const TControl& control) {
    const std::vector<TControl*> children = AccessibleChildren(*control.Parent());
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i] == &control)
            return LONG(i + 1);
    return CHILDID_SELF;
}

UINT PressMessage() {
    static const UINT message = RegisterWindowMessageW(L"MemoryGamePress");
    return message;
}

void HandlePress(TForm& form, WPARAM child) {
    if (!IsWindowEnabled(HwndOf(form)))  // a box opened before it came
        return;
    const std::vector<TControl*> children = AccessibleChildren(form);
    if (child < 1 || child > children.size())
        return;
    // The push button's click is raised as the cards' is, not by BM_CLICK,
    // which presses it with the mouse, takes the focus and the mouse, and may
    // fail while the window is not active, as it is when a screen reader acts.
    if (auto* image = dynamic_cast<TImage*>(children[child - 1]))
        Dispatch(image->OnClick, image);
    else if (auto* button = dynamic_cast<TButton*>(children[child - 1]))
        Dispatch(button->OnClick, button);
}

void TellChanged(TImage& image, const AccessibleChanges& what) {
    const HWND form = HwndOf(*image.Parent());
    const LONG id = AccessibleChildId(image);
    if (what.description)
        NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, form, OBJID_CLIENT, id);
    if (what.found)
        NotifyWinEvent(EVENT_OBJECT_STATECHANGE, form, OBJID_CLIENT, id);
    if (what.inPlay)
        NotifyWinEvent(EVENT_OBJECT_DEFACTIONCHANGE, form, OBJID_CLIENT, id);
}

// UI Automation's notification would say it without the focus; it is left out
// until it can be seen to work: Wine 8 lacks it and Wine 10's does nothing. So
// nothing is said that the reader does not read itself.
void Announce(TForm&, const String&) {}

void AvailabilityChanged(const TForm& form) {
    const HWND h = HwndOf(form);
    const LONG count = LONG(AccessibleChildren(form).size());
    for (LONG id = CHILDID_SELF; id <= count; ++id)
        NotifyWinEvent(EVENT_OBJECT_STATECHANGE, h, OBJID_CLIENT, id);
}

int LiveAccessibleObjects() { return live; }

}  // namespace vcl::detail
