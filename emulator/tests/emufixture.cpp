#include "emufixture.h"

#include <string.h>

EmuFixture::EmuFixture(int type, int rows, int cols, int scrollback)
    : tty(new TtyInfo()), st(new EmulatorState()), chars(new BYTE[SCREEN_CELLS]()), attrs(new DWORD[SCREEN_CELLS]())
{
    tty->emulator_state = st.get();
    tty->chars = tty->chars_base = chars.get();
    tty->attrs = tty->attrs_base = attrs.get();
    tty->rows = (SHORT)rows;
    tty->cols = (SHORT)cols;
    tty->scrollback_lines = (SHORT)scrollback;
    tty->emulation = (SHORT)type;
    SETEMULATORMODE(st.get(), type);
    SETEMULATORDEFAULTS(tty.get(), 0x07, rows, cols, scrollback);
    SETEMULATORMODE(st.get(), type);
}

EmuFixture::~EmuFixture() { CLOSEEMULATORSCREEN(st.get()); }

void EmuFixture::feed(const std::string &bytes)
{
    SETEMULATORDATA(tty.get(), (const BYTE *)bytes.data(), (int)bytes.size());
}

void EmuFixture::feed_chunked(const std::string &bytes, size_t chunk)
{
    for (size_t i = 0; i < bytes.size(); i += chunk)
        SETEMULATORDATA(tty.get(), (const BYTE *)bytes.data() + i, (int)std::min(chunk, bytes.size() - i));
}

static std::string shown(const BYTE *p, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += p[i] == 0 ? '.' : (p[i] >= 32 && p[i] < 127 ? (char)p[i] : '?');
    return s;
}

std::string EmuFixture::row(int r) const { return row(r, tty->cols); }

std::string EmuFixture::row(int r, int n) const { return shown(tty->chars + SCREEN_INDEX(r, 0), n); }

std::string EmuFixture::history(int i) const
{
    HistoryLine *line = GETSCREENLINEFROMY(st.get(), i);
    return line ? shown(line->chars, tty->cols) : std::string("<none>");
}
