// The byte tables behind the character-set calls (generated: charset_tables.py).
#pragma once

#include <stdint.h>

namespace charset {

extern const uint16_t kAnsiToUnicode[256];    // Windows-1252, holes as C1 codes
extern const uint16_t kOemToUnicode[256];     // 437 as the display shows it
extern const uint16_t kSymbolToUnicode[256];  // the line-drawing face
extern const uint8_t kAnsiToOem[256];         // 1252 -> 437 with best fit
extern const uint8_t kOemToAnsi[256];         // 437 -> 1252 with best fit

}  // namespace charset
