#pragma once

// Integer division rounding toward negative infinity: window placement may go negative
// on a screen smaller than the window, and must round those halves down.
constexpr int floor_div(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
