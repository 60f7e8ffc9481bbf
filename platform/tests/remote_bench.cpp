// Cost of reaching a window of another process, against the same call on a
// window of this process (run in the same process, so the ratio is what to
// read). Starts the peer test program.
#include "windows.h"

#include "helpers/peer_protocol.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

LRESULT local_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == PEER_ADD)
        return LRESULT(wp + lp);
    return DefWindowProc(hwnd, msg, wp, lp);
}

struct Fixture {
    HWND local = nullptr;
    HWND peer = nullptr;
    pid_t pid = 0;
    std::string dir;

    Fixture()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "plovan-remote-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data()))
            dir = tmpl;
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        WNDCLASS wc = {};
        wc.lpfnWndProc = local_proc;
        wc.hInstance = GetModuleHandle(nullptr);
        wc.lpszClassName = "RemoteBenchLocal";
        RegisterClass(&wc);
        local = CreateWindow("RemoteBenchLocal", "local", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                             GetModuleHandle(nullptr), nullptr);
        UINT inst = WinExec("plovan_peer RemoteBenchPeer \"Bench peer\"", SW_SHOWNORMAL);
        if (inst < 32)
            return;
        pid = pid_t((uintptr_t)LayerInstanceTask((HINSTANCE)(uintptr_t)inst));
        for (int i = 0; i < 500 && !peer; i++) {
            peer = FindWindow("RemoteBenchPeer", nullptr);
            if (!peer)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Fixture()
    {
        if (pid > 0)
            kill(pid, SIGKILL);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void LocalSendMessage(benchmark::State &state)
{
    HWND h = fixture().local;
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(h, PEER_ADD, 1, 2));
}

void RemoteSendMessage(benchmark::State &state)
{
    HWND h = fixture().peer;
    if (!h) {
        state.SkipWithError("peer did not start");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(h, PEER_ADD, 1, 2));
}

void RemotePostMessage(benchmark::State &state)
{
    HWND h = fixture().peer;
    if (!h) {
        state.SkipWithError("peer did not start");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PostMessage(h, WM_NULL, 0, 0));
}

void FindWindowOfAnotherProcess(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindWindow("RemoteBenchPeer", nullptr));
}

} // namespace

BENCHMARK(LocalSendMessage);
BENCHMARK(RemoteSendMessage);
BENCHMARK(RemotePostMessage);
BENCHMARK(FindWindowOfAnotherProcess);

BENCHMARK_MAIN();
