// qrxreplay [--emulation N] [--rows R] [--cols C] [--scrollback L] [--chunk K]
//           [--attrs] [--hex] [--history] [--bench] [FILE...]
#include <stdio.h>

#include <iostream>
#include <iterator>
#include <fstream>

#include "replay.h"

static const double kBenchSeconds = 2.0;

static bool read_all(std::istream &in, std::string *out)
{
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int main(int argc, char **argv)
{
    ReplayOptions options;
    std::vector<std::string> files, inputs;
    std::string error;
    if (!replay_parse_args(std::vector<std::string>(argv + 1, argv + argc), &options, &files, &error)) {
        fprintf(stderr, "qrxreplay: %s\n", error.c_str());
        return 2;
    }
    if (files.empty()) {
        std::string data;
        if (!read_all(std::cin, &data)) {
            fprintf(stderr, "qrxreplay: cannot read standard input\n");
            return 1;
        }
        inputs.push_back(data);
    }
    for (const std::string &name : files) {
        std::ifstream f(name, std::ios::binary);
        std::string data;
        if (!f || !read_all(f, &data)) {
            fprintf(stderr, "qrxreplay: cannot read %s\n", name.c_str());
            return 1;
        }
        inputs.push_back(data);
    }
    if (options.bench) {
        std::string all;
        for (const std::string &in : inputs)
            all += in;
        printf("MB/s: %.1f\n", replay_bench(options, all, kBenchSeconds));
        return 0;
    }
    std::string report;
    if (!replay_run(options, inputs, &report, &error)) {
        fprintf(stderr, "qrxreplay: %s\n", error.c_str());
        return 1;
    }
    fwrite(report.data(), 1, report.size(), stdout);
    return 0;
}
