// Palette defaults and the ANSI colours in [TERM] and in colour sets.
#include <cstring>
#include <memory>

#include "colours.h"
#include "directory/settings.h"
#include "testsupport.h"

namespace {

struct Fixture {
    TempDir dir;
    std::unique_ptr<SettingsBlock> block = std::make_unique<SettingsBlock>();
    std::unique_ptr<TtyInfo> tty = std::make_unique<TtyInfo>();
    Fixture()
    {
        std::memset(block.get(), 0, sizeof *block);
        std::memset(tty.get(), 0, sizeof *tty);
        snprintf(block->settingsFile, sizeof block->settingsFile, "%s", dir.file("plovan.ini").c_str());
        snprintf(block->colourFile, sizeof block->colourFile, "%s", dir.file("color.ini").c_str());
        block->revColor = RGB(1, 2, 3);
        block->revColorBg = RGB(4, 5, 6);
        block->boldColor = RGB(7, 8, 9);
        block->underscoreColor = RGB(10, 11, 12);
        block->blinkColor = RGB(13, 14, 15);
        block->bg = RGB(16, 17, 18);
        block->fg = RGB(19, 20, 21);
        block->ldBg = RGB(22, 23, 24);
        block->ldFg = RGB(25, 26, 27);
        tty->screen_logfont.lfHeight = 16;
    }
};

TEST(Palette, DefaultsTakeBuiltInAndEntryColours)
{
    Fixture f;
    colours_set_display_defaults(f.tty.get(), f.block.get());
    struct Case {
        int index;
        COLORREF want;
    } cases[] = {
        {0, RGB(0, 0, 0)},         {1, RGB(0, 0, 128)},     {4, RGB(128, 0, 0)},
        {7, RGB(192, 192, 192)},   {8, RGB(1, 2, 3)},       {9, RGB(4, 5, 6)},
        {10, RGB(7, 8, 9)},        {11, RGB(10, 11, 12)},   {12, RGB(13, 14, 15)},
        {13, RGB(0, 0, 255)},      {14, RGB(16, 17, 18)},   {15, RGB(19, 20, 21)},
        {16, RGB(128, 128, 128)},  {17, RGB(0, 0, 255)},    {20, RGB(255, 0, 0)},
        {23, RGB(255, 255, 255)},  {24, RGB(22, 23, 24)},   {25, RGB(25, 26, 27)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(*colours_slot(f.tty.get(), c.index), c.want) << "index " << c.index;
    EXPECT_EQ(f.tty->default_attr, 0xEFu);
    EXPECT_EQ(f.tty->font_height_setting, 16);
    EXPECT_EQ(f.tty->logfont_80.lfHeight, 16);
    EXPECT_EQ(f.tty->tool_bar_height, 0);
    f.block->toolBar = 1;
    f.block->hScroll = 1;
    colours_set_display_defaults(f.tty.get(), f.block.get());
    EXPECT_EQ(f.tty->tool_bar_height, 0) << "switched on, but no bar was made";
    f.block->toolBarWindow = (HWND)1;
    colours_set_display_defaults(f.tty.get(), f.block.get());
    EXPECT_EQ(f.tty->tool_bar_height, 42 + GetSystemMetrics(SM_CYBORDER));
    EXPECT_EQ(f.tty->hscroll_bar, 1);
    EXPECT_EQ(colours_slot(f.tty.get(), 26), nullptr);
    EXPECT_EQ(colours_slot(f.tty.get(), -1), nullptr);
}

TEST(Palette, OnlyPresentAnsiKeysChange)
{
    Fixture f;
    write_file(f.block->settingsFile, "[TERM]\nAnsiColor2=1,2,3\nAnsiColor9=200,100,50\n");
    colours_set_display_defaults(f.tty.get(), f.block.get());
    EXPECT_EQ(f.tty->palette[2], RGB(1, 2, 3));
    EXPECT_EQ(f.tty->palette[17], RGB(200, 100, 50)); // ANSI 9 lives at 17
    for (int i : {0, 1, 3, 7, 16, 18, 23})
        EXPECT_EQ(f.tty->palette[i], colours_builtin(i)) << "index " << i;
    EXPECT_EQ(f.tty->palette[9], RGB(4, 5, 6)); // not ANSI 9's slot
}

TEST(Palette, ColourSetOverridesTermOnlyWithColorType)
{
    Fixture f;
    write_file(f.block->settingsFile, "[TERM]\nAnsiColor1=10,10,10\n");
    write_file(f.block->colourFile, "[Ocean]\nAnsiColor1=0,50,100\n");
    std::strcpy(f.block->colorName, "Ocean");
    colours_set_display_defaults(f.tty.get(), f.block.get());
    EXPECT_EQ(f.tty->palette[1], RGB(10, 10, 10));
    f.block->colorType = 1;
    colours_set_display_defaults(f.tty.get(), f.block.get());
    EXPECT_EQ(f.tty->palette[1], RGB(0, 50, 100));
}

TEST(Palette, SaveRoundTripsToTermOrColourSet)
{
    for (int colorType : {0, 1}) {
        Fixture f;
        f.block->colorType = colorType;
        std::strcpy(f.block->colorName, "Mine");
        colours_set_display_defaults(f.tty.get(), f.block.get());
        for (int j = 0; j < ANSI_COLOURS; j++)
            f.tty->palette[colours_ansi_palette_index(j)] = RGB(j, 255 - j, j * 10);
        ASSERT_EQ(colours_save(f.block.get(), f.tty.get()), 1);

        std::string written = read_file(colorType ? f.block->colourFile : f.block->settingsFile);
        EXPECT_NE(written.find(colorType ? "[Mine]" : "[TERM]"), std::string::npos) << written;
        EXPECT_NE(written.find("AnsiColor15=15,240,150"), std::string::npos) << written;

        auto back = std::make_unique<TtyInfo>();
        std::memset(back.get(), 0, sizeof *back);
        colours_set_display_defaults(back.get(), f.block.get());
        for (int j = 0; j < ANSI_COLOURS; j++) {
            int i = colours_ansi_palette_index(j);
            EXPECT_EQ(back->palette[i], f.tty->palette[i]) << "ColorType " << colorType << " ANSI " << j;
        }
    }
}

TEST(Palette, SaveRefusedWithoutSetNameOrWhenReadOnly)
{
    Fixture f;
    f.block->colorType = 1;
    EXPECT_EQ(colours_save(f.block.get(), f.tty.get()), 0);
    f.block->colorType = 0;
    f.block->settingsReadOnly = 1;
    EXPECT_EQ(colours_save(f.block.get(), f.tty.get()), 0);
    EXPECT_EQ(read_file(f.block->settingsFile), "");
}

TEST(Palette, ChooserTargetGoesThroughTheIndexMap)
{
    Fixture f;
    for (int i = 0; i < SETTINGS_ANSI_MAP; i++)
        f.block->colourMap[i] = i;
    f.block->colourMap[3] = 12;
    struct Case {
        int colorType, index, mapped, want;
    } cases[] = {
        {0, 3, 1, 3},   // the map applies only with ColorType
        {1, 3, 1, 20},  // 3 -> 12, bright half -> 20
        {1, 9, 1, 17},  // unmapped bright ANSI colour
        {1, 3, 0, 3},   // not mapped: a palette index as given
        {1, 25, 0, 25},
    };
    for (const Case &c : cases) {
        f.block->colorType = c.colorType;
        EXPECT_EQ(colours_target_index(f.block.get(), c.index, c.mapped), c.want)
            << c.colorType << "/" << c.index << "/" << c.mapped;
    }
}

TEST(Palette, EntryColoursComeBackFromThePalette)
{
    Fixture f;
    colours_set_display_defaults(f.tty.get(), f.block.get());
    *colours_slot(f.tty.get(), PALETTE_LINEDRAW_FG) = RGB(9, 9, 9);
    f.tty->palette[PALETTE_BOLD] = RGB(200, 0, 0);
    colours_store_entry_colours(f.block.get(), f.tty.get());
    EXPECT_EQ(f.block->ldFg, RGB(9, 9, 9));
    EXPECT_EQ(f.block->boldColor, RGB(200, 0, 0));
    EXPECT_EQ(f.block->revColor, RGB(1, 2, 3));
}

} // namespace
