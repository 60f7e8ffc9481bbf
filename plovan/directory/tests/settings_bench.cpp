// What start-up and shut-down spend in the settings store: reading the
// program settings and an entry, and writing both back.
#include "directory/settings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const std::string kFixture = std::string(PLOVAN_SETTINGS_DATA_DIR) + "/entries.ini";

std::unique_ptr<SettingsBlock> make_block(const char *file)
{
    auto block = std::make_unique<SettingsBlock>();
    std::memset(block.get(), 0, sizeof(SettingsBlock));
    std::snprintf(block->settingsFile, sizeof block->settingsFile, "%s", file);
    std::snprintf(block->programDirectory, sizeof block->programDirectory, "/opt/plovan/");
    std::snprintf(block->currentEntry, sizeof block->currentEntry, "Serial");
    return block;
}

void BM_ReadProgramAndEntry(benchmark::State &state)
{
    auto block = make_block(kFixture.c_str());
    for (auto _ : state) {
        settings_read_program(block.get());
        settings_load_entry(block.get(), 1024, 96);
        benchmark::DoNotOptimize(block->baud);
    }
}
BENCHMARK(BM_ReadProgramAndEntry)->Unit(benchmark::kMillisecond);

void BM_SaveProgramAndEntry(benchmark::State &state)
{
    char dir[] = "/tmp/plovan-settings-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::string file = std::string(dir) + "/plovan.ini";
    auto block = make_block(kFixture.c_str());
    settings_read_program(block.get());
    settings_load_entry(block.get(), 1024, 96);
    std::snprintf(block->settingsFile, sizeof block->settingsFile, "%s", file.c_str());
    for (auto _ : state) {
        settings_save_program(block.get());
        settings_save_entry(block.get());
    }
    unlink(file.c_str());
    rmdir(dir);
}
BENCHMARK(BM_SaveProgramAndEntry)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
