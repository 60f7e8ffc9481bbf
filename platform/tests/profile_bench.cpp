// Profile-file speed: reads from a settings file of realistic size, and the
// shut-down sequence's run of writes, with and without a sync after each.
#include "windows.h"

#include "testsupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace {

constexpr int kEntries = 50, kKeysEach = 60, kShutdownWrites = 50;

std::string settings_file(const TempDir &dir)
{
    std::string content = "[TERM]\n";
    for (int k = 0; k < kKeysEach; ++k)
        content += "Setting" + std::to_string(k) + "=" + std::to_string(k) + "\n";
    for (int e = 0; e < kEntries; ++e) {
        content += "\n[Host " + std::to_string(e) + "]\n";
        for (int k = 0; k < kKeysEach; ++k)
            content += "Key" + std::to_string(k) + "=value " + std::to_string(e * k) + "\n";
    }
    std::string path = dir.file("plovan.ini");
    write_file(path, content);
    return path;
}

void age(const std::string &path)
{
    // An old time stamp: the cache is trusted without reading the content.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, path.c_str(), old, 0);
}

void BM_ReadKey(benchmark::State &state)
{
    TempDir dir;
    std::string path = settings_file(dir);
    if (state.range(0))
        age(path);
    char buf[64];
    int i = 0;
    for (auto _ : state) {
        std::string section = "Host " + std::to_string(i % kEntries);
        std::string key = "Key" + std::to_string(i % kKeysEach);
        benchmark::DoNotOptimize(GetPrivateProfileString(section.c_str(), key.c_str(), "", buf, sizeof buf, path.c_str()));
        ++i;
    }
    state.SetLabel(state.range(0) ? "file time stamp old" : "file just written (content compared)");
}
BENCHMARK(BM_ReadKey)->Arg(1)->Arg(0);

void BM_ShutdownWrites(benchmark::State &state)
{
    TempDir dir;
    std::string path = settings_file(dir);
    bool sync_each = state.range(0) != 0;
    int round = 0;
    for (auto _ : state) {
        for (int k = 0; k < kShutdownWrites; ++k) {
            std::string key = "Setting" + std::to_string(k);
            std::string value = std::to_string(round * 1000 + k);
            WritePrivateProfileString("TERM", key.c_str(), value.c_str(), path.c_str());
            if (sync_each)
                WritePrivateProfileString(NULL, NULL, NULL, NULL);
        }
        if (!sync_each)
            WritePrivateProfileString(NULL, NULL, NULL, NULL);
        ++round;
    }
    state.SetLabel(std::to_string(kShutdownWrites) + " writes, " + (sync_each ? "sync after each" : "one sync at the end"));
}
BENCHMARK(BM_ShutdownWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
