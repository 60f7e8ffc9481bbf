// How fast the message paths are: a posted message through the queue and
// DispatchMessage, a sent message, and an empty PeekMessage (what busy waits
// of the programs call in their loops).
#include "windows.h"

#include <benchmark/benchmark.h>

namespace {

LRESULT proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER)
        return LRESULT(wp + 1);
    return DefWindowProc(h, m, wp, lp);
}

HWND bench_window()
{
    static HWND hwnd = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = "QueueBench";
        RegisterClass(&wc);
        HWND h = CreateWindow("QueueBench", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        return h;
    }();
    return hwnd;
}

void PostPeekDispatch(benchmark::State &state)
{
    HWND h = bench_window();
    MSG m;
    for (auto _ : state) {
        PostMessage(h, WM_USER, 1, 0);
        PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
        benchmark::DoNotOptimize(DispatchMessage(&m));
    }
}
BENCHMARK(PostPeekDispatch);

void Send(benchmark::State &state)
{
    HWND h = bench_window();
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(h, WM_USER, 1, 0));
}
BENCHMARK(Send);

void EmptyPeek(benchmark::State &state)
{
    bench_window();
    MSG m;
    for (auto _ : state)
        benchmark::DoNotOptimize(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}
BENCHMARK(EmptyPeek);

} // namespace

BENCHMARK_MAIN();
