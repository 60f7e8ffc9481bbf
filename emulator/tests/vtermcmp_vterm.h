/* The screen libvterm shows for a byte stream, in the text form of
 * qrxreplay (a "cursor ROW COL" line, then one line per row), so the two
 * can be compared line by line. */
#ifndef PLOVAN_EMULATOR_TESTS_VTERMCMP_VTERM_H
#define PLOVAN_EMULATOR_TESTS_VTERMCMP_VTERM_H

#include <string>

std::string vterm_screen_text(const std::string &bytes, int rows, int cols);

#endif
