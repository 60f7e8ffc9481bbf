// libFuzzer target: a hostile XMODEM or YMODEM sender against our receiver. The
// input is what arrives on the line, cut into pieces with time passing
// between them; received files must stay inside the receive directory.
//
// Build: as the other targets of this folder (-DPLOVAN_FUZZ=ON with clang), or
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
//     -Iplatform/comm -Iplatform/comm/include -Iplatform/win/include \
//     platform/comm/fuzz/xmodem_receive_fuzz.cpp platform/comm/*.cpp \
//     -Lbuild/bin -lwinkernel -Wl,-rpath,build/bin -o xmodem_receive_fuzz
//   ./xmodem_receive_fuzz -max_total_time=60
#include "fuzz_receiver.h"
#include "xmodem_engine.h"

namespace {

void options(XferSession &s, uint8_t flags)
{
    s.options.keep_paths = flags & 1;
    s.options.checksum = (flags & 2) != 0;
    s.options.xmodem_g = (flags & 4) != 0;
    s.options.ymodem = (flags & 8) != 0;
    s.options.replace = (flags & 16) != 0;
    s.files = "got"; // the plain XMODEM file; YMODEM names come from the sender
}

void timing(void *st)
{
    xmodem::Timing t;
    t.start_interval = 500;
    t.block_wait = 2000;
    t.char_wait = 500;
    xmodem::set_receive_timing(st, t);
}

const fuzzrx::Target kTarget = {"xmodem-receive-fuzz", &xmodem_receive_engine, options, timing};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return fuzzrx::run(kTarget, data, size); }
