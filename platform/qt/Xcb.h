// Inside the Linux back end: taking an X server's answers through xcb.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

namespace vcl::detail::xcb {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The answer to a request, or none where the server refused it: the refusal
// is dropped here (left alone, it would reach the connection's event queue,
// and there Qt's report of X errors). Any window may be gone by the time it is asked about.
template <typename Get, typename Cookie>
auto answer(Get get, xcb_connection_t* c, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    auto* r = get(c, cookie, &error);
    std::free(error);
    return Reply<std::remove_pointer_t<decltype(r)>>(r, &std::free);
}

// A property's 32-bit values, or none when it is not set as that type.
inline std::vector<std::uint32_t> values(const xcb_get_property_reply_t* r, xcb_atom_t type) {
    if (!r || r->type != type || r->format != 32)
        return {};
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    return {v, v + xcb_get_property_value_length(r) / 4};
}

// A window manager runs when the window it names on the root (_NET_SUPPORTING_WM_CHECK)
// names itself too: one that has gone leaves its name on the root behind.
inline bool namesItself(const std::vector<std::uint32_t>& named, const std::vector<std::uint32_t>& itself) {
    return !named.empty() && !itself.empty() && itself[0] == named[0];
}

}  // namespace vcl::detail::xcb
