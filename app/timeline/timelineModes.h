#pragma once
// The main mode in which the key and curve panes take input and draw.
constexpr int kAnimateMainMode = 2;
