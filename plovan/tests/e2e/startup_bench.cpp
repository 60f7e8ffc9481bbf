// Start-up time of the program as a user sees it: from the spawn until the
// main window is listed with its entry's title and answers a message (the
// window is shown before its message loop runs). 20 starts; prints median,
// min and max. Figures only: nothing here fails on a slow machine.
#include "e2e_support.h"
#include "testsupport.h"

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    const int STARTS = 20;
    const double GOAL_MS = 300;
    ::testing::InitGoogleTest(&argc, argv);
    PrivateRuntimeDir runtime("plovan-bench");
    runtime.SetUp();
    TempDir dir;
    e2e::write_settings(dir.file("plovan.ini"));
    std::vector<double> ms;
    for (int i = 0; i < STARTS; ++i) {
        e2e::Plovan p;
        auto t0 = std::chrono::steady_clock::now();
        if (!p.start()) {
            fprintf(stderr, "cannot start %s/plovan\n", e2e::bin_dir().c_str());
            return 1;
        }
        HWND m = nullptr;
        bool up = e2e::wait_until([&] {
            m = p.window("PlovanClass", "LocalNet");
            return (m && p.settle(m)) || p.wait_exit(0) >= 0;
        });
        auto t1 = std::chrono::steady_clock::now();
        if (!up || !m) {
            fprintf(stderr, "start %d: no main window (exit %d)\n%s\n", i + 1, p.wait_exit(0), p.log().c_str());
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        p.quit();
    }
    std::sort(ms.begin(), ms.end());
    double median = (ms[STARTS / 2 - 1] + ms[STARTS / 2]) / 2;
    printf("plovan start-up to a shown window over %d starts: median %.1f ms, min %.1f ms, max %.1f ms "
           "(goal under %.0f ms: %s)\n",
           STARTS, median, ms.front(), ms.back(), GOAL_MS, median < GOAL_MS ? "met" : "not met");
    runtime.TearDown();
    return 0;
}
