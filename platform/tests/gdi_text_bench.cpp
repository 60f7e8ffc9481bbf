// Full terminal repaints per second: 80 x 24 in 8 x 16 cells and 132 x 50 in
// 6 x 12 cells, one ExtTextOut per row or one per cell, opaque background,
// into a window-sized memory bitmap; plain QPainter::drawText alongside as
// the reference. Figures: the "screens/s" counter of each line.
#include "windows.h"
#include "testsupport.h"

#include <benchmark/benchmark.h>

#include <string>

void qt_reference_setup(int width, int height, int cellHeight);
void qt_reference_frame(int cols, int rows, int cellW, int cellH, bool perCell, const char *text);
void qt_reference_save(const char *path);

namespace {

struct Screen {
    int cols, rows, cellW, cellH;
    const char *face;
};

const Screen kScreens[] = {{80, 24, 8, 16, "qrx_oem"}, {132, 50, 6, 12, "qrx_132"}};

std::string screen_text(const Screen &s)
{
    std::string t;
    for (int i = 0; i < s.cols * s.rows; ++i)
        t += char(33 + (i * 7) % 94); // printable, varied
    return t;
}

void gdi_screens(benchmark::State &state)
{
    const Screen &s = kScreens[state.range(0)];
    bool perCell = state.range(1) != 0;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(s.cols * s.cellW, s.rows * s.cellH, 1, 32, nullptr);
    HGDIOBJ oldBm = SelectObject(dc, bm);
    HFONT font = CreateFont(s.cellH, s.cellW, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, s.face);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 0));
    SetBkColor(dc, RGB(0, 0, 128));
    std::string text = screen_text(s);
    for (auto _ : state) {
        for (int r = 0; r < s.rows; ++r) {
            const char *row = text.data() + r * s.cols;
            if (!perCell) {
                RECT rc{0, r * s.cellH, s.cols * s.cellW, (r + 1) * s.cellH};
                ExtTextOut(dc, 0, r * s.cellH, ETO_OPAQUE, &rc, row, UINT(s.cols), nullptr);
                continue;
            }
            for (int c = 0; c < s.cols; ++c)
                ExtTextOut(dc, c * s.cellW, r * s.cellH, 0, nullptr, row + c, 1, nullptr);
        }
    }
    state.counters["screens/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    std::string png = "gdi_bench_" + std::to_string(s.cols) + "x" + std::to_string(s.rows) + ".png";
    LayerSaveBitmapPng(bm, test_png_path(png).c_str());
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBm);
    DeleteObject(font);
    DeleteObject(bm);
    DeleteDC(dc);
}

void qpainter_screens(benchmark::State &state)
{
    const Screen &s = kScreens[state.range(0)];
    bool perCell = state.range(1) != 0;
    qt_reference_setup(s.cols * s.cellW, s.rows * s.cellH, s.cellH);
    std::string text = screen_text(s);
    for (auto _ : state)
        qt_reference_frame(s.cols, s.rows, s.cellW, s.cellH, perCell, text.data());
    state.counters["screens/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    std::string png = "qpainter_bench_" + std::to_string(s.cols) + "x" + std::to_string(s.rows) + ".png";
    qt_reference_save(test_png_path(png).c_str());
}

// Arguments: screen (0: 80 x 24, 1: 132 x 50), one run per cell (1) or per row (0).
BENCHMARK(gdi_screens)->ArgNames({"screen", "per_cell"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(qpainter_screens)
    ->ArgNames({"screen", "per_cell"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
