// The form's client area for assistive technology (IAccessible): its children
// are the panel's caption, the picture controls, which have no windows of
// their own, and the push button, the system's own object. The same names,
// descriptions and order as on every system (Accessibility.h).
#include "Win32Bridge.h"

#include "platform/Accessibility.h"

#include <oleacc.h>

#include <vector>

namespace vcl::detail {
namespace {

// Accessibility's libraries, loaded when a client first asks: a game nobody
// reads costs nothing of them at start-up.
template <class F>
F function(const wchar_t* library, const char* name) {
    HMODULE module = GetModuleHandleW(library);
    if (!module)
        module = LoadLibraryW(library);
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

BSTR text(const String& s) {
    static const auto alloc = function<BSTR(WINAPI*)(const OLECHAR*, UINT)>(L"oleaut32.dll", "SysAllocStringLen");
    return alloc ? alloc(reinterpret_cast<const OLECHAR*>(s.data()), UINT(s.size())) : nullptr;
}

HRESULT answer(BSTR* out, const String& s) {
    if (!out)
        return E_INVALIDARG;
    *out = text(s);
    return *out ? S_OK : E_OUTOFMEMORY;
}

void empty(VARIANT* v) {
    v->vt = VT_EMPTY;
}

void number(VARIANT* v, LONG n) {
    v->vt = VT_I4;
    v->lVal = n;
}

// The system's own object for a window, where it has one.
IDispatch* standardObject(HWND h, LONG id) {
    static const auto create =
        function<HRESULT(WINAPI*)(HWND, LONG, REFIID, void**)>(L"oleacc.dll", "CreateStdAccessibleObject");
    void* object = nullptr;
    if (!create || FAILED(create(h, id, __uuidof(IDispatch), &object)))
        return nullptr;
    return static_cast<IDispatch*>(object);
}

class FormAccessible final : public IAccessible {
public:
    explicit FormAccessible(TForm& form) : form_(&form) {}

    // The form is going: clients that still hold the object are told so.
    void disconnect() { form_ = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

    // IDispatch: not offered; clients call the interface itself.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        if (n)
            *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent)
            return E_POINTER;
        if (!form_)
            return CO_E_OBJNOTCONNECTED;
        *parent = standardObject(HwndOf(*form_), OBJID_WINDOW);
        return *parent ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count)
            return E_POINTER;
        if (!form_)
            return CO_E_OBJNOTCONNECTED;
        *count = LONG(AccessibleChildren(*form_).size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        TControl* c = nullptr;
        if (HRESULT r = controlOf(child, c); r != S_OK || !c)
            return r == S_OK ? E_INVALIDARG : r;
        // The push button is a window of the system's own class: its own object.
        if (const HWND h = HwndOf(*c); h && dynamic_cast<TButton*>(c))
            *out = standardObject(h, OBJID_WINDOW);
        return *out ? S_OK : S_FALSE;  // the others are simple elements of this one
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        TControl* c = nullptr;
        if (HRESULT r = controlOf(child, c); r != S_OK)
            return r;
        if (!c)
            return answer(name, form_->GetCaption());
        if (auto* image = dynamic_cast<TImage*>(c))
            return answer(name, AccessibleName(*image));
        return answer(name, static_cast<TTextControl*>(c)->GetCaption());
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override {
        if (value)
            *value = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        TControl* c = nullptr;
        if (HRESULT r = controlOf(child, c); r != S_OK)
            return r;
        if (auto* image = dynamic_cast<TImage*>(c))
            return answer(description, AccessibleDescription(*image));
        if (description)
            *description = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        TControl* c = nullptr;
        if (!role)
            return E_POINTER;
        if (HRESULT r = controlOf(child, c); r != S_OK)
            return r;
        number(role, !c                             ? ROLE_SYSTEM_CLIENT
                     : dynamic_cast<TImage*>(c)     ? ROLE_SYSTEM_GRAPHIC
                     : dynamic_cast<TButton*>(c)    ? ROLE_SYSTEM_PUSHBUTTON
                                                    : ROLE_SYSTEM_STATICTEXT);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        TControl* c = nullptr;
        if (!state)
            return E_POINTER;
        if (HRESULT r = controlOf(child, c); r != S_OK)
            return r;
        LONG s = 0;
        if (c && dynamic_cast<TPanel*>(c))
            s |= STATE_SYSTEM_READONLY;
        if (c && dynamic_cast<TButton*>(c)) {
            s |= STATE_SYSTEM_FOCUSABLE;
            if (GetFocus() == HwndOf(*c))
                s |= STATE_SYSTEM_FOCUSED;
        }
        if (!IsWindowEnabled(HwndOf(*form_)))  // a box is open
            s |= STATE_SYSTEM_UNAVAILABLE;
        number(state, s);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
        if (help)
            *help = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
        if (file)
            *file = nullptr;
        if (topic)
            *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
        if (shortcut)
            *shortcut = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus)
            return E_POINTER;
        if (!form_)
            return CO_E_OBJNOTCONNECTED;
        empty(focus);
        const std::vector<TControl*> children = AccessibleChildren(*form_);
        for (std::size_t i = 0; i < children.size(); ++i)
            if (const HWND h = HwndOf(*children[i]); h && h == GetFocus())
                number(focus, LONG(i + 1));
        return focus->vt == VT_EMPTY ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (selection)
            empty(selection);
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        TControl* c = nullptr;
        if (HRESULT r = controlOf(child, c); r != S_OK)
            return r;
        if (c && (dynamic_cast<TImage*>(c) || dynamic_cast<TButton*>(c)))
            return answer(action, u"Press");
        if (action)
            *action = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        TControl* c = nullptr;
        if (!left || !top || !width || !height)
            return E_POINTER;
        if (HRESULT r = controlOf(child, c); r != S_OK)
            return r;
        const HWND form = HwndOf(*form_);
        RECT r;
        if (c)
            r = BoundsOf(*c);
        else
            GetClientRect(form, &r);
        MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&r), 2);
        *left = r.left;
        *top = r.top;
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        if (!end)
            return E_POINTER;
        empty(end);
        TControl* c = nullptr;
        if (HRESULT r = controlOf(start, c); r != S_OK)
            return r;
        const LONG count = LONG(AccessibleChildren(*form_).size()), at = start.lVal;
        LONG to = 0;
        if (!c && direction == NAVDIR_FIRSTCHILD)
            to = 1;
        else if (!c && direction == NAVDIR_LASTCHILD)
            to = count;
        else if (c && (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT))
            to = at < count ? at + 1 : 0;
        else if (c && (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP || direction == NAVDIR_LEFT))
            to = at > 1 ? at - 1 : 0;
        if (!to)
            return S_FALSE;
        number(end, to);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
        if (!hit)
            return E_POINTER;
        if (!form_)
            return CO_E_OBJNOTCONNECTED;
        empty(hit);
        const HWND form = HwndOf(*form_);
        POINT p{x, y};
        ScreenToClient(form, &p);
        RECT client;
        GetClientRect(form, &client);
        if (!PtInRect(&client, p))
            return S_FALSE;
        number(hit, CHILDID_SELF);
        const std::vector<TControl*> children = AccessibleChildren(*form_);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const RECT r = BoundsOf(*children[i]);
            if (PtInRect(&r, p))
                number(hit, LONG(i + 1));
        }
        return S_OK;
    }
    // A press clicks as the mouse does, and like the mouse does nothing while
    // a box is open.
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        TControl* c = nullptr;
        if (HRESULT r = controlOf(child, c); r != S_OK)
            return r;
        if (!c || dynamic_cast<TPanel*>(c))
            return DISP_E_MEMBERNOTFOUND;
        if (IsWindowEnabled(HwndOf(*form_)))
            Dispatch(c->OnClick, c);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // The control a child id names; none for the client area itself.
    HRESULT controlOf(const VARIANT& child, TControl*& control) const {
        if (!form_)
            return CO_E_OBJNOTCONNECTED;
        if (child.vt != VT_I4)
            return E_INVALIDARG;
        control = nullptr;
        if (child.lVal == CHILDID_SELF)
            return S_OK;
        const std::vector<TControl*> children = AccessibleChildren(*form_);
        if (child.lVal < 1 || child.lVal > LONG(children.size()))
            return E_INVALIDARG;
        control = children[std::size_t(child.lVal - 1)];
        return S_OK;
    }

    TForm* form_;
    ULONG refs_ = 1;
};

}  // namespace

IAccessible* AccessibleOf(TForm& form) {
    Native& n = form.Native();
    if (!n.accessible)
        n.accessible = new FormAccessible(form);
    return n.accessible;
}

LRESULT AnswerGetObject(TForm& form, WPARAM w, LPARAM l) {
    if (static_cast<LONG>(l) != OBJID_CLIENT)
        return 0;
    static const auto lresult = function<LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN)>(L"oleacc.dll", "LresultFromObject");
    return lresult ? lresult(__uuidof(IAccessible), w, AccessibleOf(form)) : 0;
}

void ReleaseAccessible(Native& n) {
    if (n.accessible) {
        static_cast<FormAccessible*>(n.accessible)->disconnect();
        n.accessible->Release();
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

}  // namespace vcl::detail
