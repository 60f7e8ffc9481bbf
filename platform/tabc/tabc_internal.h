// The tab control's record and its drawing.
#pragma once

#include "tabc.h"

#include <string>
#include <vector>

struct TabPage {
    std::string title;
    std::vector<HWND> controls;
    std::vector<bool> shown; // the template gave the control WS_VISIBLE
};

struct TabControl {
    std::vector<TabPage> pages;
    int current = -1;
    HFONT font = nullptr;
};

constexpr int TAB_RECORD = 0; // window long: the record

TabControl *tab_of(HWND hwnd);
// Rectangles of the tabs in client coordinates, and of the pages' area.
void tab_layout(HWND hwnd, TabControl *t, std::vector<RECT> *tabs, RECT *body);
void tab_paint(HWND hwnd, TabControl *t, HDC dc);
