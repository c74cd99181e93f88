/*
 * Drives the X server over one xcb connection. It listens to the root window's substructure to see
 * top-level windows mapped and unmapped, and sends pointer motion and button events through
 * XTEST's FakeInput request. NextEvent reads events one at a time and WaitForMap and WaitForUnmap
 * filter them; every other event read along the way is dropped, so calling Drain before an action
 * leaves only the events that follow it. Click returns the moment the press is flushed, after a
 * round trip has confirmed the pointer moved.
 */
#include "ClickDisplay.h"

#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <sys/uio.h>

namespace
{

// XTEST's FakeInput request: the request header, then one event as the
// server would have read it from a device.
struct TFakeInputRequest {
    std::uint8_t MajorOpcode = 0;
    std::uint8_t MinorOpcode = 2;
    // The request is thirty-six bytes, as the static_assert below checks, which makes nine
    // four-byte units.
    std::uint16_t Length = 9; // in four-byte units
    std::uint8_t Type = 0;
    std::uint8_t Detail = 0;
    std::uint16_t Unused0 = 0;
    std::uint32_t Time = 0; // at once
    std::uint32_t Root = 0;
    std::array<std::uint32_t, 2> Unused1{};
    std::int16_t RootX = 0;
    std::int16_t RootY = 0;
    std::array<std::uint8_t, 8> Unused2{};
};
static_assert(sizeof(TFakeInputRequest) == 36);

// Looked up by name on the connection; the constructor relies on this lookup to learn whether the
// server offers XTEST at all.
xcb_extension_t XTest{"XTEST", 0};

template <typename T> using TReply = std::unique_ptr<T, decltype(&free)>;

} // namespace

TClickDisplay::TClickDisplay() : Connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(Connection))
        throw std::runtime_error("cannot open the X display");
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(Connection, &XTest);
    if (!xtest || !xtest->present)
        throw std::runtime_error("the X server has no XTEST extension");
    Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
    // Every window mapped on the root is reported to this client too.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(Connection, Root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(Connection);
}

TClickDisplay::~TClickDisplay()
{
    xcb_disconnect(Connection);
}

void TClickDisplay::Drain()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(Connection))
        free(event);
}

bool TClickDisplay::NextEvent(TClock::time_point deadline, std::uint8_t &type, xcb_window_t &window)
{
    while (TClock::now() < deadline) {
        const TReply<xcb_generic_event_t> event(xcb_poll_for_event(Connection), &free);
        if (!event) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
            pollfd descriptor{xcb_get_file_descriptor(Connection), POLLIN, 0};
            // With no event queued, it sleeps on the connection's descriptor until data arrives or
            // the deadline passes. A negative remainder is clamped to 0, so poll returns at once
            // instead of waiting without limit.
            poll(&descriptor, 1, static_cast<int>(std::max<long>(left.count(), 0)));
            continue;
        }
        // The top bit marks events that another client sent with SendEvent; masking it off treats
        // those like events from the server.
        type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event.get());
            // Override-redirect windows, such as menus and tooltips, are skipped, as are map
            // notifications not reported for the root.
            if (map->event != Root || map->override_redirect)
                continue;
            window = map->window;
            return true;
        }
        if (type == XCB_UNMAP_NOTIFY) {
            window = reinterpret_cast<xcb_unmap_notify_event_t *>(event.get())->window;
            return true;
        }
    }
    return false;
}

xcb_window_t TClickDisplay::WaitForMap(TClock::time_point deadline)
{
    std::uint8_t type = 0;
    xcb_window_t window = 0;
    while (NextEvent(deadline, type, window))
        if (type == XCB_MAP_NOTIFY)
            return window;
    return 0;
}

bool TClickDisplay::WaitForUnmap(xcb_window_t window, TClock::time_point deadline)
{
    std::uint8_t type = 0;
    xcb_window_t seen = 0;
    while (NextEvent(deadline, type, seen))
        if (type == XCB_UNMAP_NOTIFY && seen == window)
            return true;
    return false;
}

void TClickDisplay::FakeInput(std::uint8_t type, std::uint8_t detail, std::int16_t x,
                              std::int16_t y)
{
    TFakeInputRequest request;
    request.Type = type;
    request.Detail = detail;
    request.Root = Root;
    request.RootX = x;
    request.RootY = y;
    std::array<iovec, 3> parts{};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    // One iovec, the XTEST extension, minor opcode 2, and no reply. libxcb writes the extension's
    // major opcode and the length into the header itself, and it needs the two iovec slots before
    // the vector for its own use, which is why the request sits in the third.
    const xcb_protocol_request_t protocol{1, &XTest, 2, 1};
    xcb_send_request(Connection, 0, parts.data() + 2, &protocol);
}

TClickDisplay::TClock::time_point TClickDisplay::Click(xcb_window_t window, int x, int y)
{
    const TReply<xcb_translate_coordinates_reply_t> onRoot(
        xcb_translate_coordinates_reply(Connection,
                                        xcb_translate_coordinates(Connection, window, Root,
                                                                  static_cast<std::int16_t>(x),
                                                                  static_cast<std::int16_t>(y)),
                                        nullptr),
        &free);
    if (!onRoot)
        throw std::runtime_error("the window to click has gone");
    FakeInput(XCB_MOTION_NOTIFY, 0, onRoot->dst_x, onRoot->dst_y);
    // The pointer is there before the clock starts.
    free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
    const TClock::time_point sent = TClock::now();
    FakeInput(XCB_BUTTON_PRESS, 1);
    FakeInput(XCB_BUTTON_RELEASE, 1);
    xcb_flush(Connection);
    return sent;
}
