// The translation tables of line drawing and the display translation of a
// cell.
#include "terminal_fixture.h"
#include "video_internal.h"

namespace {

struct Case {
    WORD type;
    DWORD attr;
    BYTE in, out;
};

TEST(TranslateGraphic, Tables)
{
    const Case cases[] = {
        // PC box codes at their places; other characters stay.
        {LINEDRAW_PC, 0, 'q', 196},
        {LINEDRAW_PC, 0, '5', '5'},
        {LINEDRAW_PC, 0, 'j', 217},
        {LINEDRAW_PC, 0, 'x', 179},
        {LINEDRAW_PC, 0, 'z', 242},
        {LINEDRAW_PC, 0, '}', 156},
        {LINEDRAW_PC, ATTR_ALTERNATE, 0xF1, 0xF1}, // normalising is type 1's only
        // Type 1 normalises PC codes with bit 0x100 only.
        {LINEDRAW_PC_NORMAL, ATTR_ALTERNATE, 0xF1, 196},
        {LINEDRAW_PC_NORMAL, 0, 0xF1, 0xF1},
        {LINEDRAW_PC_NORMAL, ATTR_ALTERNATE, '#', 163},
        {LINEDRAW_PC_NORMAL, ATTR_ALTERNATE, 0xEA, 217},
        {LINEDRAW_PC_NORMAL, ATTR_ALTERNATE, 'k', 191}, // DEC letters win over normalising
        // ASCII approximations.
        {LINEDRAW_ASCII, 0, 'n', ':'},
        {LINEDRAW_ASCII, 0, 'y', 'y'},
        {LINEDRAW_ASCII, 0, 'l', '+'},
        {LINEDRAW_ASCII, 0, 's', '-'},
        {LINEDRAW_ASCII, 0, 't', '|'},
        {LINEDRAW_ASCII, 0, '}', 163},
        // The font layout 128-153.
        {LINEDRAW_LAYOUT, 0, 'q', 128},
        {LINEDRAW_LAYOUT, 0, 'n', 138},
        {LINEDRAW_LAYOUT, 0, 'z', 153},
        {LINEDRAW_LAYOUT, 0, 'a', 'a'},
        // PC codes to DEC letters.
        {LINEDRAW_PC_TO_DEC, 0, '#', '}'},
        {LINEDRAW_PC_TO_DEC, 0, 'q', 'q'},
        {LINEDRAW_PC_TO_DEC, 0, 0xEC, 'l'},
        {LINEDRAW_PC_TO_DEC, 0, 0xF8, 'x'},
        // No translation, and a type nobody defined.
        {LINEDRAW_DEC_FONT, 0, 'q', 'q'},
        {9, 0, 'q', 'q'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRANSLATEGRAPHIC(c.attr, c.in, c.type), c.out) << "type " << c.type << " char " << int(c.in);
    // Only the low byte of the character counts.
    EXPECT_EQ(TRANSLATEGRAPHIC(0, 0x1200 | 'q', LINEDRAW_PC), 196);
}

TEST(TranslateGraphic, OemToDec)
{
    EXPECT_EQ(OEMTODEC(205), 'q'); // double horizontal
    EXPECT_EQ(OEMTODEC(201), 'l'); // double top-left corner
    EXPECT_EQ(OEMTODEC(176), 'a'); // shade
    EXPECT_EQ(OEMTODEC(218), 'l');
    EXPECT_EQ(OEMTODEC(175), 0);
    EXPECT_EQ(OEMTODEC(219), 0);
}

// The display translation of one cell under a state.
struct Shown {
    BYTE ch;
    DWORD attr;
    bool drop;
};

Shown show(const EmulatorState &st, BYTE ch, DWORD attr)
{
    Shown s{0, attr, false};
    s.ch = video::display_char(st, ch, &s.attr, &s.drop);
    return s;
}

TEST(DisplayTranslation, LineDrawingByFontLayout)
{
    EmulatorState st{};
    st.emulation_type = EMU_VT100;
    // A font with DEC letters: the letter is drawn as it is.
    Shown s = show(st, 'q', ATTR_LINEDRAW);
    EXPECT_EQ(s.ch, 'q');
    EXPECT_TRUE(s.attr & ATTR_LINEDRAW);
    // PC codes through G1 for that font become DEC letters and keep the bit.
    s = show(st, 0xF1, ATTR_LINEDRAW | ATTR_ALTERNATE);
    EXPECT_EQ(s.ch, 'q');
    EXPECT_FALSE(s.drop);
    // A digit has no line-drawing glyph: it loses the bit, in the buffer too.
    s = show(st, '5', ATTR_LINEDRAW);
    EXPECT_EQ(s.ch, '5');
    EXPECT_FALSE(s.attr & ATTR_LINEDRAW);
    EXPECT_TRUE(s.drop);
    // Type 3 draws PC codes with the line-drawing font: the letter keeps
    // its bit though the code drawn is outside the DEC letters.
    st.linedraw_type = LINEDRAW_PC;
    s = show(st, 'q', ATTR_LINEDRAW);
    EXPECT_EQ(s.ch, 196);
    EXPECT_FALSE(s.drop);
    // Types 1 and 4 draw with the screen font and never drop the bit.
    st.linedraw_type = LINEDRAW_LAYOUT;
    s = show(st, '5', ATTR_LINEDRAW);
    EXPECT_FALSE(s.drop);
    st.linedraw_type = LINEDRAW_PC_NORMAL;
    EXPECT_EQ(show(st, 'j', ATTR_LINEDRAW).ch, 217);
}

TEST(DisplayTranslation, CharacterSetsAndMaps)
{
    EmulatorState st{};
    st.emulation_type = EMU_VT100;
    // PC line drawing shown as such: the DEC letter with the bit.
    st.oem_linedraw = 1;
    Shown s = show(st, 205, 0x07);
    EXPECT_EQ(s.ch, 'q');
    EXPECT_TRUE(s.attr & ATTR_LINEDRAW);
    st.oem_linedraw = 0;
    // The UK set shows "#" as a pound sign of the font's set.
    st.g0_uk = 1;
    EXPECT_EQ(show(st, '#', 0x07).ch, 156);
    st.pound_ansi = 1;
    EXPECT_EQ(show(st, '#', 0x07).ch, 163);
    EXPECT_EQ(show(st, 'q', ATTR_LINEDRAW).ch, 'q');
    st.g0_uk = 0;
    // The receive map applies to text, not to line drawing.
    st.mapping_on = st.mapping_loaded = 1;
    for (int i = 0; i < 256; ++i)
        st.receive_map[i] = BYTE(i);
    st.receive_map['a'] = 'b';
    EXPECT_EQ(show(st, 'a', 0x07).ch, 'b');
    EXPECT_EQ(show(st, 'a', ATTR_LINEDRAW).ch, 'a');
    st.mapping_loaded = 0;
    EXPECT_EQ(show(st, 'a', 0x07).ch, 'a');
    // TVI/Wyse graphics mode.
    st.emulation_type = EMU_WYSE50;
    EXPECT_EQ(show(st, '0', ATTR_ALTERNATE).ch, 194);
    EXPECT_EQ(show(st, '?', ATTR_ALTERNATE).ch, 176);
    EXPECT_EQ(show(st, '0', 0).ch, '0');
    // The ANSI type's own PC-to-DEC conversion, or the type of its setting.
    st.emulation_type = EMU_ANSI;
    EXPECT_EQ(show(st, 'M', ATTR_LINEDRAW | ATTR_ALTERNATE).ch, 'q');
    EXPECT_EQ(show(st, 'M', ATTR_LINEDRAW).ch, 'M');
    st.ansi_linedraw_type = LINEDRAW_ASCII;
    EXPECT_EQ(show(st, 'q', ATTR_LINEDRAW | ATTR_ALTERNATE).ch, '-');
}

} // namespace
