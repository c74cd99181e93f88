#pragma once

// The centres of the window's buttons, in its 96-dpi layout, where a user
// clicks them.
struct TButton {
    int X;
    int Y;
};
constexpr TButton Sfoglia{337, 52};
constexpr TButton AvviaSingolo{116, 106};
constexpr TButton AvviaTutti{229, 107};
constexpr TButton Esci{325, 107};
