// libFuzzer target over SETEMULATORDATA: the first bytes choose the type,
// the screen size, the scrollback, switches of the main program (fast
// scrolling, LF as CR LF, output hold, a new size midway) and how the rest is
// cut into calls.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>

#include "emu.h"

static const int kTypes[] = {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
static const size_t kHeader = 6;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeader)
        return 0;
    int type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    int rows = 1 + data[1] % SCREEN_MAX_ROWS;
    int cols = 1 + data[2] % SCREEN_MAX_COLS;
    int scrollback = data[3] % 200;
    unsigned seed = data[4];
    const int fast_scroll = data[5] & 1, force_cr = data[5] & 2, use_hold = data[5] & 4, resize = data[5] & 8;
    data += kHeader;
    size -= kHeader;

    auto tty = std::make_unique<TtyInfo>();
    auto st = std::make_unique<EmulatorState>();
    auto chars = std::make_unique<BYTE[]>(SCREEN_CELLS);
    auto attrs = std::make_unique<DWORD[]>(SCREEN_CELLS);
    memset(tty.get(), 0, sizeof(TtyInfo));
    memset(st.get(), 0, sizeof(EmulatorState));
    tty->emulator_state = st.get();
    tty->chars = tty->chars_base = chars.get();
    tty->attrs = tty->attrs_base = attrs.get();
    tty->rows = (SHORT)rows;
    tty->cols = (SHORT)cols;
    SETEMULATORMODE(st.get(), type);
    SETEMULATORDEFAULTS(tty.get(), 0x07, rows, cols, scrollback);
    SETEMULATORMODE(st.get(), type);
    st->fast_scroll = (SHORT)fast_scroll;
    st->force_cr = (SHORT)(force_cr != 0);

    // Calls of pseudo-random lengths, so sequences are cut everywhere.
    size_t at = 0;
    int calls = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        size_t n = 1 + (seed >> 16) % 97;
        if (n > size - at)
            n = size - at;
        st->hold = (SHORT)(use_hold && calls % 3 == 1);
        SETEMULATORDATA(tty.get(), data + at, (int)n);
        if (st->hold && st->held_count > 0) {
            // The main program resumes held output where it stopped.
            st->hold = 0;
            SETEMULATORDATA(tty.get(), st->held_data, (int)st->held_count);
        }
        st->hold = 0;
        at += n;
        if (resize && ++calls == 7) {
            rows = 1 + (seed >> 8) % SCREEN_MAX_ROWS;
            cols = 1 + (seed >> 3) % SCREEN_MAX_COLS;
            tty->rows = (SHORT)rows;
            tty->cols = (SHORT)cols;
            SETEMULATORDEFAULTS(tty.get(), seed & 0xFF, rows, cols, (int)(seed % 100));
        } else if (!resize) {
            calls++;
        }
    }
    // The buffers must still be the blocks, and the cursor on the screen.
    if (tty->chars != chars.get() || st->cursor_row < 0 || st->cursor_row >= st->screen_rows)
        __builtin_trap();
    SCROLL_LINES(st.get(), tty.get(), -(int)(seed % 300));
    SCROLL_LINES(st.get(), tty.get(), 1000);
    CLOSEEMULATORSCREEN(st.get());
    return 0;
}
