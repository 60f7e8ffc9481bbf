// Font texts of an entry and the [TERM] presets applied to the terminal record.
#include <cstring>

#include "colours.h"
#include "directory/settings.h"

namespace {

const int kLargeDpi = 120;
const int kFont132HeightLargeDpi = 13;
const int kFont132Height = 15;
const int kSmallScreenMax = 640;
const int kMediumScreenMax = 800;
const char *const kPresetKeys[] = {"SMALLFONT", "MEDIUMFONT", "LARGEFONT"};

} // namespace

int colours_parse_font_text(TtyInfo *tty, const SettingsBlock *block, const char *text, int verticalDpi)
{
    LOGFONT font;
    if (!text || !settings_parse_font(text, &font)) {
        settings_default_font(&tty->screen_logfont);
        settings_default_font132(&tty->logfont_132);
        return 0;
    }
    tty->screen_logfont = font;
    if (!block->font132Given) {
        tty->logfont_132 = font;
        tty->logfont_132.lfHeight = verticalDpi >= kLargeDpi ? kFont132HeightLargeDpi : kFont132Height;
    }
    return 1;
}

int colours_parse_font132_text(TtyInfo *tty, const char *text)
{
    LOGFONT font;
    if (!text || !settings_parse_font(text, &font))
        return 0;
    tty->logfont_132 = font;
    return 1;
}

LPCSTR colours_preset_key_for_width(int screenWidth)
{
    if (screenWidth <= kSmallScreenMax)
        return kPresetKeys[0];
    if (screenWidth <= kMediumScreenMax)
        return kPresetKeys[1];
    return kPresetKeys[2];
}

LPCSTR colours_preset_key(int preset)
{
    if (preset < 0 || preset >= (int)(sizeof kPresetKeys / sizeof kPresetKeys[0]))
        return nullptr;
    return kPresetKeys[preset];
}
