// libFuzzer target: a hostile Kermit sender against our receiver. The
// input is what arrives on the line, cut into pieces with time passing
// between them; received files must stay inside the receive directory.
//
// Build: as the other targets of this folder (-DPLOVAN_FUZZ=ON with clang), or
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
//     -Iplatform/comm -Iplatform/comm/include -Iplatform/win/include \
//     platform/comm/fuzz/kermit_receive_fuzz.cpp platform/comm/*.cpp \
//     -Lbuild/bin -lwinkernel -Wl,-rpath,build/bin -o kermit_receive_fuzz
//   ./kermit_receive_fuzz -max_total_time=60
#include "fuzz_receiver.h"
#include "kermit_engine.h"

namespace {

void options(XferSession &s, uint8_t flags)
{
    s.options.keep_paths = flags & 1;
    s.options.kermit_classic = (flags & 2) != 0;
    s.options.replace = (flags & 4) != 0;
}

void timing(void *st)
{
    kermit::Timing t;
    t.packet_wait = 1000;
    t.first_wait = 5000;
    kermit::set_timing(st, t);
}

const fuzzrx::Target kTarget = {"kermit-receive-fuzz", &kermit_receive_engine, options, timing};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return fuzzrx::run(kTarget, data, size); }
