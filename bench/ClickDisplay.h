#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>

// The X display as a user meets it: clicks sent through the XTEST extension,
// as the server would take them from a mouse, and the moments when top-level
// windows are mapped and unmapped, seen from outside the programs.
class TClickDisplay
{
public:
    using TClock = std::chrono::steady_clock;

    // Raises std::runtime_error without a display or without XTEST.
    TClickDisplay();
    ~TClickDisplay();
    TClickDisplay(const TClickDisplay &) = delete;
    TClickDisplay &operator=(const TClickDisplay &) = delete;

    // Drops the events seen so far.
    void Drain();
    // The next top-level window mapped (not a menu or a tooltip), or 0 at
    // the deadline.
    xcb_window_t WaitForMap(TClock::time_point deadline);
    // Whether window was unmapped before the deadline.
    bool WaitForUnmap(xcb_window_t window, TClock::time_point deadline);
    // Moves the pointer to (x, y) of window and presses and releases the
    // first button there; returns the moment the click left for the server.
    TClock::time_point Click(xcb_window_t window, int x, int y);

private:
    void FakeInput(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0);
    bool NextEvent(TClock::time_point deadline, std::uint8_t &type, xcb_window_t &window);

    xcb_connection_t *Connection;
    xcb_window_t Root = 0;
};
