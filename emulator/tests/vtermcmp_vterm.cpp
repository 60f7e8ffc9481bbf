#include "vtermcmp_vterm.h"

#include <vterm.h>

std::string vterm_screen_text(const std::string &bytes, int rows, int cols)
{
    VTerm *vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 0);
    VTermScreen *screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, bytes.data(), bytes.size());

    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    std::string out = "cursor " + std::to_string(cursor.row) + " " + std::to_string(cursor.col) + "\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
            uint32_t ch = cell.chars[0];
            // An erased cell is empty in libvterm; shown as "." like NUL.
            if (ch == 0)
                out += '.';
            else if (ch >= 32 && ch <= 126)
                out += char(ch);
            else
                out += '?';
        }
        out += '\n';
    }
    vterm_free(vt);
    return out;
}
