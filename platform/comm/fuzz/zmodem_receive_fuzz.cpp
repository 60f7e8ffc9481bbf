// libFuzzer target: a hostile ZMODEM sender against our receiver. The input
// is what arrives on the line, cut into pieces with time passing between
// them; received files must stay inside the receive directory.
//
// Build (clang with libFuzzer, ASan and UBSan), from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
//     -Iplatform/comm -Iplatform/comm/include -Iplatform/win/include \
//     platform/comm/fuzz/zmodem_receive_fuzz.cpp platform/comm/zmodem_*.cpp \
//     platform/comm/xfer_*.cpp platform/comm/comm_settings.cpp \
//     -Lbuild/bin -lwinkernel -Wl,-rpath,build/bin -o zmodem_receive_fuzz
//   ./zmodem_receive_fuzz -max_total_time=60
#include "fuzz_receiver.h"
#include "zmodem_engine.h"

namespace {

void options(XferSession &s, uint8_t flags)
{
    s.options.keep_paths = flags & 1; // both name rules
}

const fuzzrx::Target kTarget = {"zmodem-fuzz", &zmodem_receive_engine, options, nullptr};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return fuzzrx::run(kTarget, data, size); }
