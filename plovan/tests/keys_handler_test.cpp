// The key handler: which bytes each key sends with the built-in key table
// and the emulator's modes, and the sending path's rules (line mode, echo,
// the LocalNet loopback, 0xFF on the network).
#include "commands_fixture.h"

using cmdtest::CommandsTest;
using cmdtest::set_modifiers;
using cmdtest::sink;

namespace {

// The form is handed on to key() as its second argument. With DOWN the key number is a virtual key
// ('A' is the A key), with TYPED it is a character code (27, 'a').
enum Form { DOWN = 1, TYPED = 0 };

// The rows below fill these fields by position, and nearly all are ints, so a field added in the
// middle shifts later values without a compile error.
struct KeyCase {
    const char *name;
    int key;
    Form form;
    // Both can decide the result. With keypadApp set, scan 79 sends ESC O q when extended is 0 and
    // 0x05 when it is 1. A typed CR with scan 28 sends nothing, while one with scan 0 is sent.
    int scan, extended;
    int ctrl, shift, alt;
    // Modes before the key.
    int cursorKeysApp, vt52, keypadApp, newLine, backSpace, emulation, c1;
    const char *expected; // bytes on the network
    // Ctrl+Space expects a single NUL: strlen would make that 0 bytes, the same as a row that
    // expects silence.
    int length;           // of expected (it may hold NUL)
};

// Fills two fields at once, expected and length. sizeof counts the terminator, so "\0" has size 2
// and gives length 1. It needs a literal or an array; a pointer would yield the pointer's size.
#define BYTES(s) s, (int)(sizeof(s) - 1)

// After the name come key, form, scan and extended, then Ctrl, Shift, Alt, then the seven modes.
// An empty expectation asserts silence. Literals such as "\x1b" "A" are split because a hex escape
// takes in all hex digits that follow, and A is one.
const KeyCase kCases[] = {
    {"up", VK_UP, DOWN, 72, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x1b[A")},
    {"up with DECCKM", VK_UP, DOWN, 72, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, BYTES("\x1bOA")},
    {"up in VT52", VK_UP, DOWN, 72, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, BYTES("\x1b" "A")},
    {"left", VK_LEFT, DOWN, 75, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x1b[D")},
    {"F1", VK_F1, DOWN, 59, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x1bOP")},
    {"F1 in VT52", VK_F1, DOWN, 59, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, BYTES("\x1bP")},
    {"Shift+F3", VK_F3, DOWN, 61, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x1b[25")},
    {"Ctrl+F3", VK_F3, DOWN, 61, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x1b[5")},
    {"F13", VK_F13, DOWN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x1b[25~")},
    {"Alt+F1 has no Alt definition", VK_F1, DOWN, 59, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, BYTES("")},
    {"Enter", VK_RETURN, DOWN, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\r")},
    {"Enter, NEWLINE 1", VK_RETURN, DOWN, 28, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, BYTES("\r\n")},
    {"Enter, NEWLINE 2", VK_RETURN, DOWN, 28, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, BYTES("\n")},
    {"Ctrl+Enter is dropped", VK_RETURN, DOWN, 28, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("")},
    {"Backspace", VK_BACK, DOWN, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\b")},
    {"Backspace as DEL", VK_BACK, DOWN, 14, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, BYTES("\x7f")},
    {"Del", VK_DELETE, DOWN, 83, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x7f")},
    {"Tab", VK_TAB, DOWN, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\t")},
    {"Home", VK_HOME, DOWN, 71, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x01")},
    {"End", VK_END, DOWN, 79, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x05")},
    {"PgUp", VK_PRIOR, DOWN, 73, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x1bv")},
    {"Ctrl+PgUp", VK_PRIOR, DOWN, 73, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x1b<")},
    {"PgDn", VK_NEXT, DOWN, 81, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x16")},
    {"Ins", VK_INSERT, DOWN, 82, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x1b@")},
    {"Esc", 27, TYPED, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x1b")},
    {"Shift+Esc at key-down", VK_ESCAPE, DOWN, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\x1b")},
    {"Ctrl+Space", ' ', TYPED, 57, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\0")},
    {"Ctrl+2", '2', DOWN, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\0")},
    {"a letter", 'a', TYPED, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("a")},
    {"CR as a character was sent at key-down", 13, TYPED, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("")},
    {"Ctrl+M as a character", 13, TYPED, 50, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("\r")},
    {"CR typed by another program", 13, TYPED, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, BYTES("\r\n")},
    {"BS typed by another program", 8, TYPED, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, BYTES("\x7f")},
    {"keypad 5 numeric", '5', TYPED, 76, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("5")},
    {"keypad 5 application", VK_CLEAR, DOWN, 76, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, BYTES("\x1bOu")},
    {"keypad 1 application", VK_END, DOWN, 79, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, BYTES("\x1bOq")},
    {"keypad 5 application in VT52", VK_CLEAR, DOWN, 76, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, BYTES("\x1b?u")},
    {"grey End stays End", VK_END, DOWN, 79, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, BYTES("\x05")},
    {"keypad Enter application", VK_RETURN, DOWN, 28, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, BYTES("\x1bOM")},
    {"keypad minus application", '-', TYPED, 74, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, BYTES("\x1bOm")},
    {"keypad star", '*', TYPED, 55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("*")},
    {"up, VT220 with 8-bit controls", VK_UP, DOWN, 72, 1, 0, 0, 0, 0, 0, 0, 0, 0, EMU_VT220, 1, BYTES("\x9b" "A")},
    {"a key that sends nothing at key-down", 'A', DOWN, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTES("")},
};

// Joins the fixture to a table row. Googletest builds a new fixture object for each row.
class KeyTable : public CommandsTest, public ::testing::WithParamInterface<KeyCase> {};

// Makes control and 8-bit bytes visible in a failure message: ESC [ A becomes <1B>[A. The loop
// variable is unsigned so that 0x9B prints as <9B> and is not sign-extended to a negative number.
std::string printable(const std::string &s)
{
    std::string out;
    char hex[8];
    for (unsigned char c : s) {
        std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7f ? "%c" : "<%02X>", c);
        out += hex;
    }
    return out;
}

} // namespace

// Loads one row's modes into the emulator and the block, presses one key, and compares what
// reached the network sink.
TEST_P(KeyTable, SendsItsBytes)
{
    const KeyCase &c = GetParam();
    // An emulation of 0 leaves the fixture's emulator in place. The switch stands before the mode
    // fields, so the row's own values are the last ones written.
    if (c.emulation)
        SETEMULATORMODE(emu, c.emulation);
    emu->cursor_keys_app = (SHORT)c.cursorKeysApp;
    emu->vt52_mode = (SHORT)c.vt52;
    emu->keypad_app = (SHORT)c.keypadApp;
    emu->c1_controls = (SHORT)c.c1;
    // The row's keypad mode goes into the block as well as the emulator, so the two agree when the
    // key is handled.
    block->keypadApplication = c.keypadApp;
    block->numLockFollowsKeypad = 1;
    block->newLine = c.newLine;
    block->backSpace = c.backSpace;
    set_modifiers(c.ctrl, c.shift, c.alt);
    key(c.key, c.form, c.scan, c.extended);
    // The expected string is built with its length, since building it from the pointer alone would
    // stop at a NUL.
    EXPECT_EQ(printable(sink().network), printable(std::string(c.expected, (size_t)c.length))) << c.name;
    EXPECT_TRUE(sink().terminal.empty()) << c.name << ": full duplex echoes nothing";
}

// The generated test names end in the row's index in kCases, so inserting a row renumbers those
// after it in any test filter.
INSTANTIATE_TEST_SUITE_P(BuiltIn, KeyTable, ::testing::ValuesIn(kCases));

TEST_F(CommandsTest, HostKeysReplaceF1UnlessHostKeysIsSet)
{
    // No terminator is copied; the length stands separately in udk_len.
    std::memcpy(emu->udk[0][0], "hello", 5);
    emu->udk_len[0][0] = 5;
    key(VK_F1, DOWN, 59);
    EXPECT_EQ(sink().network, "hello");
    // The sink accumulates, so it is emptied before the second press.
    sink().network.clear();
    block->hostKeys = 1;
    key(VK_F1, DOWN, 59);
    EXPECT_EQ(sink().network, "\x1bOP");
}

TEST_F(CommandsTest, LockedKeyboardAndOfflineKeysSendNothing)
{
    emu->keyboard_locked = 1;
    key('a', TYPED, 30);
    EXPECT_TRUE(sink().network.empty());
    // Unlocked again first, so that the next silence can come from being offline alone.
    emu->keyboard_locked = 0;
    tty->online = 0;
    EXPECT_EQ(key('a', TYPED, 30), 0);
    EXPECT_TRUE(sink().network.empty());
    // Enter offline connects.
    EXPECT_EQ(key(VK_RETURN, DOWN, 28), 1);
    MSG msg;
    // PeekMessage does not wait: the command has to be in the queue by the time key() returns.
    ASSERT_TRUE(PeekMessage(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), CMD_CONNECT);
}

TEST_F(CommandsTest, TypedBytesForTheNetworkGoThroughTheTelnetCode)
{
    // Once each: the telnet code doubles 0xFF and pads CR itself.
    sendCharToHost(window, 0xFF);
    key(VK_RETURN, DOWN, 28);
    EXPECT_EQ(sink().network, "\xff\r");
    // The 0xFF and the CR went out singly and count as 2; the three bytes of the cursor sequence
    // below leave the count there.
    EXPECT_EQ(sink().keyBytes, 2);
    // Sequences go as blocks.
    key(VK_UP, DOWN, 72, 1);
    EXPECT_EQ(sink().keyBytes, 2);
    tty->connection_kind = CONNECTION_SERIAL;
    sendCharToHost(window, 0xFF);
    EXPECT_EQ(sink().serial, "\xff");
}

TEST_F(CommandsTest, LoneCarriageReturnInNewlineModeIsPaddedOnTheNetwork)
{
    // This mode differs from the block's newLine setting 1, which sends a plain CR LF in the table
    // above. Here the bytes are 00 0D 00 0A 00, and the explicit length is needed because the
    // first one is NUL.
    emu->ansi_mode_20 = 1;
    key(VK_RETURN, DOWN, 28);
    EXPECT_EQ(sink().network, std::string("\0\r\0\n\0", 5));
}

// Bytes are held back until Enter. Typing a, b, Backspace, c leaves "ac", which goes out with CR
// LF. The terminal meanwhile shows the editing: "\b \b" steps back, blanks the b and steps back
// again.
TEST_F(CommandsTest, LineModeSendsTheEditedLineOnce)
{
    block->lineMode = 1;
    key('a', TYPED, 30);
    key('b', TYPED, 48);
    key(VK_BACK, DOWN, 14);
    key('c', TYPED, 46);
    EXPECT_TRUE(sink().network.empty());
    key(VK_RETURN, DOWN, 28);
    EXPECT_EQ(sink().network, "ac\r\n");
    EXPECT_EQ(sink().terminal, "ab\b \bc\r\n");
}

// Of 300 characters the line keeps the first 254 and drops the other 46. Enter still works on a
// full line, adding CR LF for 256 bytes in all.
TEST_F(CommandsTest, LineModeRefusesAFullLineRatherThanLosingIt)
{
    block->lineMode = 1;
    for (int i = 0; i < 300; i++)
        sendCharToHost(window, 'x');
    sendCharToHost(window, '\r');
    EXPECT_EQ(sink().network, std::string(254, 'x') + "\r\n");
}

TEST_F(CommandsTest, HalfDuplexEchoesWhatIsTyped)
{
    tty->duplex = 1;
    key('x', TYPED, 45);
    key(VK_UP, DOWN, 72, 1);
    key(VK_RETURN, DOWN, 28);
    EXPECT_EQ(sink().network, "x\x1b[A\r");
    // The cursor key's sequence is not echoed; CR echoes as a new line.
    EXPECT_EQ(sink().terminal, "x\r\n");
}

TEST_F(CommandsTest, LocalNetShowsWhatIsSentOnTheTerminal)
{
    // The entry's name is enough to select the loopback; the test changes no connection kind.
    std::strcpy(block->currentEntry, "LocalNet");
    tty->duplex = 1; // the loopback is the echo: nothing twice
    for (char c : std::string("hi"))
        key(c, TYPED, 0);
    key(VK_BACK, DOWN, 14);
    key(VK_RETURN, DOWN, 28);
    EXPECT_TRUE(sink().network.empty());
    EXPECT_EQ(sink().terminal, "hi\b \b\r\n");
}

// A caret clears or sets bit 0x40 of the upper-case character: [ is 5B and gives 1B, ? is 3F and
// gives 7F, @ gives 00. A caret at the end of the text stays as it is. The returned count is used
// because the result may hold NUL.
TEST_F(CommandsTest, DefinitionsDecodeCaretNotation)
{
    BYTE out[16];
    const struct {
        const char *text;
        std::string bytes;
    } cases[] = {
        {"^[[A", "\x1b[A"}, {"^?", "\x7f"}, {"\\|", "|"}, {"\\\\", "\\"}, {"^m^j", "\r\n"}, {"^@", std::string(1, '\0')},
        {"x^", "x^"},
    };
    for (const auto &c : cases) {
        const int n = keys_decode(c.text, out, (int)sizeof out);
        EXPECT_EQ(std::string((const char *)out, (size_t)n), c.bytes) << c.text;
    }
}

// The sequence ESC [ 3 z becomes a WM_COMMAND whose lParam is the number in it, here 3.
TEST_F(CommandsTest, AnsiCopyRequestFromAKeyIsPostedNotSent)
{
    SETEMULATORMODE(emu, EMU_ANSI);
    sendDefinition(window, "^[[3z");
    EXPECT_TRUE(sink().network.empty());
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), 936);
    EXPECT_EQ(msg.lParam, 3);
}

TEST_F(CommandsTest, AltKeysOfQnxAndTheMetaKeySet)
{
    // Sends one key with the given modifiers and returns a copy of just its bytes. The modifiers
    // are released afterwards so they do not reach the next call.
    const auto sent = [&](int k, int ctrl, int shift, int alt, int scan = 0) {
        sink().network.clear();
        set_modifiers(ctrl, shift, alt);
        key(k, DOWN, scan);
        set_modifiers(0, 0, 0);
        return sink().network;
    };
    SETEMULATORMODE(emu, EMU_QNX);
    // The lower-case letter with the top bit set: a is 61 and gives E1, z is 7A and gives FA.
    EXPECT_EQ(sent('A', 0, 0, 1), "\xe1");
    EXPECT_EQ(sent('Z', 0, 0, 1), "\xfa");
    EXPECT_EQ(sent(VK_HOME, 0, 0, 1), "\xc0");
    EXPECT_EQ(sent(VK_DELETE, 0, 0, 1), "\xcc");
    EXPECT_TRUE(keys_swallow_system(window));
    SETEMULATORMODE(emu, EMU_VT100);
    EXPECT_FALSE(keys_swallow_system(window));
    EXPECT_EQ(sent('X', 0, 0, 1), "") << "Alt keys belong to the menu";
    // The emulator stays VT100; the key set's name alone now turns Alt keys into ESC plus the
    // character, with Shift choosing the upper-case letter.
    std::strcpy(block->keyName, "WordPerfect");
    EXPECT_TRUE(keys_swallow_system(window));
    EXPECT_EQ(sent('X', 0, 0, 1), "\x1bx");
    EXPECT_EQ(sent('X', 0, 1, 1), "\x1bX");
    EXPECT_EQ(sent(VK_OEM_5, 0, 0, 1), "\x1b\\");
    EXPECT_EQ(sent('7', 0, 0, 1), "\x1b" "7");
}

TEST_F(CommandsTest, Lk450AndPdsKeys)
{
    block->lk450 = 1;
    // Both keys arrive as virtual key 255, so the scan code is what tells them apart.
    key(255, DOWN, 0x3D);
    EXPECT_EQ(sink().network, "\x1b[25~");
    sink().network.clear();
    key(255, DOWN, 0x4E);
    EXPECT_EQ(sink().network, "\x1b[35~");
    sink().network.clear();
    // PDS: the keypad by its scan code, Num Lock off or on.
    block->pds = 1;
    key(VK_HOME, DOWN, 71);
    // The same keypad key comes first as Home at key-down and then as the character 7. After both,
    // exactly one 7 is on the network.
    EXPECT_EQ(key('7', TYPED, 71), 1);
    EXPECT_EQ(sink().network, "7");
    sink().network.clear();
    key(VK_HOME, DOWN, 71, 1); // the grey Home key is not the keypad
    EXPECT_EQ(sink().network, "\x01");
}

// The high byte is the character and the low byte FF when there is no scan code, as in 61FF for a.
// A high byte of 00 or E0 marks a scan code, as in 003B for F1. FFFF stands for no code and yields
// 0 bytes.
TEST(PcKeyTable, GivesTheBiosCodes)
{
    const struct {
        int key, extended, column;
        WORD code;
    } cases[] = {
        {VK_F1, 0, KEY_PC_PLAIN, 0x003B}, {VK_F1, 0, KEY_PC_SHIFT, 0x0054}, {VK_F1, 0, KEY_PC_CTRL, 0x005E},
        {VK_F1, 0, KEY_PC_ALT, 0x0068},   {VK_HOME, 1, KEY_PC_PLAIN, 0xE047}, {VK_HOME, 1, KEY_PC_CTRL, 0xE077},
        {VK_HOME, 1, KEY_PC_ALT, 0xE097}, {VK_HOME, 0, KEY_PC_PLAIN, 0x0047}, {'A', 0, KEY_PC_PLAIN, 0x61FF},
        {'A', 0, KEY_PC_SHIFT, 0x41FF},   {'A', 0, KEY_PC_CTRL, 0x01FF},      {'A', 0, KEY_PC_ALT, 0x001E},
        {VK_ESCAPE, 0, KEY_PC_ALT, 0x1BFF}, {VK_RETURN, 1, KEY_PC_PLAIN, 0x0DFF}, {'3', 0, KEY_PC_CTRL, 0xFFFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keys_pc_code(c.key, c.extended, c.column), c.code) << c.key << " column " << c.column;
    BYTE bytes[3];
    ASSERT_EQ(keys_pc_bytes(0xE047, bytes), 3);
    EXPECT_EQ(std::string((char *)bytes, 3), std::string("\0\xe0\x47", 3));
    EXPECT_EQ(keys_pc_bytes(0x61FF, bytes), 1);
    EXPECT_EQ(keys_pc_bytes(0xFFFF, bytes), 0);
}

// The plain A key gives its character at key-down, and the typed message that follows adds
// nothing. Alt+A gives 00 1E, Shift alone is silent, and F1 gives 00 3B: five bytes in all.
TEST_F(CommandsTest, ScanCodeModeSendsPcCodesAtKeyDown)
{
    block->scanCodes = 1;
    key('A', DOWN, 30);
    key('a', TYPED, 30);
    set_modifiers(0, 0, 1);
    key('A', DOWN, 30);
    set_modifiers(0, 0, 0);
    key(VK_SHIFT, DOWN, 42);
    key(VK_F1, DOWN, 59);
    EXPECT_EQ(sink().network, std::string("a\0\x1e\0\x3b", 5));
}

TEST_F(CommandsTest, KeysWithoutDefinitionStaySilentUntilAKeySetGivesOne)
{
    key(VK_SCROLL, DOWN, 0x46);
    key(VK_PAUSE, DOWN, 0x45);
    EXPECT_TRUE(sink().network.empty());
    KeyRecord *scroll = keys_find(VK_SCROLL);
    ASSERT_NE(scroll, nullptr);
    // S is 53, so ^S decodes to 13.
    std::strcpy(scroll->definition, "^S");
    scroll->defined = 1;
    BYTE keys[256] = {};
    // The low bit of a key's state is its toggle, so this starts with Scroll Lock on.
    keys[VK_SCROLL] = 1;
    SetKeyboardState(keys);
    key(VK_SCROLL, DOWN, 0x46);
    EXPECT_EQ(sink().network, "\x13");
    EXPECT_EQ(GetKeyState(VK_SCROLL) & 1, 0) << "the light goes out";
    // The record was edited in place through the pointer from keys_find, so the definitions are
    // put back before the test ends.
    keys_reset_definitions();
    EXPECT_STREQ(keys_find(VK_SCROLL)->definition, "");
}
