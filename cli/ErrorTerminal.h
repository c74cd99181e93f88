#pragma once

// Whether standard error is a terminal that the progress line can be drawn
// on and erased again, with a carriage return and ESC [K.
bool ErrorIsTerminal();
