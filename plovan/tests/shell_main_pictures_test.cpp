// Pictures of the main window for a person to look at: the logo while no
// connection is open, and a session in colours.
#include "shell_fixture.h"

#include "bars/bars.h"
#include "qrxstat.h"
#include "win/layer.h"

using shelltest::ShellWindowTest;
using shelltest::pump;

namespace {

// Copies of the program elsewhere on this desktop do not count here.
::testing::Environment *const runtime = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("shellcore"));

const std::string kLogo = std::string(PLOVAN_TEST_DATA_DIR) + "/../../data/plovan-logo.bmp";

} // namespace

TEST_F(ShellWindowTest, PictureWithTheLogo)
{
    // Both keys go into [TERM]. MASK is the same colour as the bg of the fixture's entry.
    start(shelltest::settings_text("LOGO=" + kLogo + "\nMASK=24,28,38"));
    // Stops here if the logo was not taken up, rather than saving a picture of an empty window.
    ASSERT_EQ(block()->logoPicture.logoShown, 1);
    EXPECT_NE(block()->logoPicture.pictureBlock, nullptr);
    // Marks the whole window for painting; pump() then lets it paint before the picture is taken.
    InvalidateRect(window, nullptr, TRUE);
    pump();
    EXPECT_TRUE(LayerSaveWindowPng(window, test_png_path("shell_main_logo.png").c_str()));
}

TEST_F(ShellWindowTest, PictureOfASessionInColours)
{
    // A softer palette than the built-in one, in the palette's own order:
    // black, blue, green, cyan, red, magenta, yellow, white.
    std::string palette;
    // The second colour is blue, while escape sequences count red second (31) and blue fifth (34).
    // A list in the order of the sequences would show red and blue exchanged.
    const char *colours[16] = {"0,0,0",       "36,114,200",  "13,188,121",  "17,168,205",
                               "205,49,49",   "188,63,188",  "229,229,16",  "204,204,204",
                               "102,102,102", "59,142,234",  "35,209,139",  "41,184,219",
                               "241,76,76",   "214,112,214", "245,245,67",  "242,242,242"};
    for (int i = 0; i < 16; ++i)
        palette += "AnsiColor" + std::to_string(i) + "=" + colours[i] + "\n";
    // The entry's own lines come before the fixture's, so emulation=3 counts and the later
    // emulation=11 does not.
    start(shelltest::settings_text(palette, "emulation=3\nbold_color=255,214,102"));
    // No connection is made: the flag and the picture are set by hand, and the text below goes
    // straight to the terminal.
    tty()->online = 1;
    bars_set_picture(window, STATUS_PANE_PICTURE1, PICTURE_ONLINE);
    // Calls the timer's handler directly, so the clock is filled in without waiting for a tick.
    shell_timer(window, TIMER_CLOCK);
    showStatusText(window, 3300);
    const char *lines[] = {
        "\033[1;33mPlovan\033[0m local session \033[32m(LocalNet)\033[0m\r\n",
        "\r\n",
        "$ ls --color\r\n",
        "\033[1;34mbin\033[0m  \033[1;34metc\033[0m  \033[1;32mrun.sh\033[0m  notes.txt  \033[1;31marchive.tgz\033[0m\r\n",
        "$ printf colours\r\n",
        "\033[30;47m black \033[31;40m red \033[32m green \033[33m yellow \033[34m blue \033[35m magenta "
        "\033[36m cyan \033[37m white \033[0m\r\n",
        "\033[7m reverse \033[0m \033[4munderlined\033[0m \033[1mbold\033[0m\r\n",
        "$ ",
    };
    for (const char *line : lines)
        terminalOutput(window, reinterpret_cast<const BYTE *>(line), int(std::strlen(line)));
    InvalidateRect(window, nullptr, TRUE);
    pump();
    EXPECT_TRUE(LayerSaveWindowPng(window, test_png_path("shell_main_session.png").c_str()));
}

TEST_F(ShellWindowTest, PictureWithTheTypingLine)
{
    // The empty first argument leaves [TERM] as it is; TBI and TIME belong to the entry.
    start(shelltest::settings_text("", "TBI=1\nTIME=1"));
    shell_timer(window, TIMER_CLOCK);
    showStatusTextWithName(window, 3158, "(example)");
    HWND field = GetDlgItem(block()->statusBarWindow, STATUS_INPUT_ID);
    // The field exists because of TBI=1; without it there would be nothing to type into.
    ASSERT_NE(field, nullptr);
    SetWindowText(field, "ls -l");
    InvalidateRect(window, nullptr, TRUE);
    pump();
    EXPECT_TRUE(LayerSaveWindowPng(window, test_png_path("shell_main_typing_line.png").c_str()));
}
