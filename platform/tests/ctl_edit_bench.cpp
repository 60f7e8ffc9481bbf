// A key typed into a multi-line edit: the cost must not grow with the text
// (32,000 characters against 1,000), wrapped or not. The reference is
// setting the whole text, which lays out every line.
#include "windows.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string text_of_size(size_t n)
{
    std::string s;
    while (s.size() < n)
        s += "The quick brown fox jumps over the lazy dog and keeps on running\r\n";
    s.resize(n);
    return s;
}

HWND make_edit(DWORD style, const std::string &text)
{
    HWND e = CreateWindow("EDIT", "", WS_POPUP | WS_BORDER | ES_MULTILINE | style, 0, 0, 400, 300, nullptr, nullptr,
                          nullptr, nullptr);
    SendMessage(e, EM_LIMITTEXT, 0, 0);
    SetWindowText(e, text.c_str());
    int mid = int(text.size() / 2);
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(mid, mid));
    return e;
}

void type_keys(benchmark::State &state, DWORD style)
{
    HWND e = make_edit(style, text_of_size(size_t(state.range(0))));
    for (auto _ : state) {
        SendMessage(e, WM_CHAR, 'x', 1);
        SendMessage(e, WM_CHAR, ' ', 1);
        SendMessage(e, WM_CHAR, '\b', 1);
        SendMessage(e, WM_CHAR, '\b', 1);
    }
    state.SetItemsProcessed(state.iterations() * 4);
    DestroyWindow(e);
}

void BM_TypeWrapped(benchmark::State &state) { type_keys(state, 0); }
void BM_TypeUnwrapped(benchmark::State &state) { type_keys(state, ES_AUTOHSCROLL); }

void BM_SetWholeText(benchmark::State &state)
{
    std::string text = text_of_size(size_t(state.range(0)));
    HWND e = make_edit(0, text);
    for (auto _ : state)
        SetWindowText(e, text.c_str());
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
    DestroyWindow(e);
}

BENCHMARK(BM_TypeWrapped)->Arg(1000)->Arg(32000)->Arg(64000);
BENCHMARK(BM_TypeUnwrapped)->Arg(1000)->Arg(32000)->Arg(64000);
BENCHMARK(BM_SetWholeText)->Arg(32000);

} // namespace

BENCHMARK_MAIN();
