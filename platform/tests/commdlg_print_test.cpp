// PrintDlg: the default printer from win.ini without a dialog, the setup
// and print dialogs driven as a user would, and the blocks they return.
#include "testsupport.h"

#include "dlg_driver.h"
#include "windows.h"
#include "win/dlgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dlgtest;

namespace {

HWND dlg_now() { return GetActiveWindow(); }
HWND item(int id) { return GetDlgItem(dlg_now(), id); }

struct Names {
    std::string driver, device, port;
    WORD def;
};

Names names_of(HGLOBAL h)
{
    auto *dn = static_cast<const DEVNAMES *>(GlobalLock(h));
    const char *base = reinterpret_cast<const char *>(dn);
    Names n{base + dn->wDriverOffset, base + dn->wDeviceOffset, base + dn->wOutputOffset, dn->wDefault};
    GlobalUnlock(h);
    return n;
}

DEVMODE mode_of(HGLOBAL h)
{
    DEVMODE dm = *static_cast<const DEVMODE *>(GlobalLock(h));
    GlobalUnlock(h);
    return dm;
}

HGLOBAL names_block(const char *driver, const char *device, const char *port)
{
    std::string strings = std::string(driver) + '\0' + device + '\0' + port + '\0';
    HGLOBAL h = GlobalAlloc(GHND, DWORD(sizeof(DEVNAMES) + strings.size()));
    auto *dn = static_cast<DEVNAMES *>(GlobalLock(h));
    memcpy(reinterpret_cast<char *>(dn) + sizeof(DEVNAMES), strings.data(), strings.size());
    dn->wDriverOffset = sizeof(DEVNAMES);
    dn->wDeviceOffset = WORD(sizeof(DEVNAMES) + strlen(driver) + 1);
    dn->wOutputOffset = WORD(dn->wDeviceOffset + strlen(device) + 1);
    GlobalUnlock(h);
    return h;
}

void CALLBACK close_what_is_open(HWND, UINT, UINT, DWORD)
{
    ADD_FAILURE() << "the steps left a dialog open";
    PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0);
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "PrintOwner";
        RegisterClass(&wc);
        owner = CreateWindow("PrintOwner", "terminal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 560, 400, nullptr,
                             nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        pd.lStructSize = sizeof pd;
        pd.hwndOwner = owner;
    }
    void TearDown() override
    {
        if (pd.hDevMode)
            GlobalFree(pd.hDevMode);
        if (pd.hDevNames)
            GlobalFree(pd.hDevNames);
        if (pd.hDC)
            DeleteDC(pd.hDC);
        DestroyWindow(owner);
    }
    void two_printers()
    {
        WriteProfileString("devices", "Laser", "lj,lpt1:");
        WriteProfileString("devices", "PDF Printer", "pdf,PDF:");
        WriteProfileString("windows", "device", "PDF Printer,pdf,PDF:");
    }
    BOOL run(std::vector<std::function<void()>> s)
    {
        run_steps(std::move(s));
        UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, close_what_is_open);
        BOOL r = PrintDlg(&pd);
        KillTimer(nullptr, watchdog);
        return r;
    }
    TempDir windir; // its win.ini is the one read
    HWND owner = nullptr;
    PRINTDLG pd{};
};

TEST_F(PrintTest, ReturnDefaultReadsWinIniAndNeedsAPrinter)
{
    pd.Flags = PD_RETURNDEFAULT;
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_NODEVICES));
    WriteProfileString("devices", "Laser", "lj,lpt1:");
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_NODEFAULTPRN));

    two_printers();
    ASSERT_TRUE(PrintDlg(&pd)) << CommDlgExtendedError();
    ASSERT_TRUE(pd.hDevMode && pd.hDevNames);
    Names n = names_of(pd.hDevNames);
    EXPECT_EQ(n.device, "PDF Printer");
    EXPECT_EQ(n.driver, "pdf");
    EXPECT_EQ(n.port, "PDF:");
    EXPECT_EQ(n.def, DN_DEFAULTPRN);
    DEVMODE dm = mode_of(pd.hDevMode);
    EXPECT_STREQ(dm.dmDeviceName, "PDF Printer");
    EXPECT_EQ(dm.dmSize, sizeof(DEVMODE));
    EXPECT_EQ(dm.dmSpecVersion, DM_SPECVERSION);
    EXPECT_TRUE(dm.dmFields & DM_ORIENTATION);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);

    // Blocks given in with this flag are refused and left alone.
    HGLOBAL mode = pd.hDevMode;
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_RETDEFFAILURE));
    EXPECT_EQ(pd.hDevMode, mode);
}

TEST_F(PrintTest, ReturnDcGivesAContextOrSaysItCouldNotMakeOne)
{
    two_printers();
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    BOOL ok = PrintDlg(&pd);
    if (ok) {
        EXPECT_TRUE(pd.hDC);
        EXPECT_GT(GetDeviceCaps(pd.hDC, LOGPIXELSY), 0);
    } else {
        EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_CREATEICFAILURE));
        EXPECT_EQ(pd.hDC, nullptr);
        // The choice is still there for the caller to free.
        EXPECT_EQ(names_of(pd.hDevNames).device, "PDF Printer");
    }
}

TEST_F(PrintTest, SetupChoosesPrinterOrientationAndPaper)
{
    two_printers();
    pd.Flags = PD_PRINTSETUP;
    bool default_checked = false;
    std::string shown_default;
    std::vector<std::function<void()>> s;
    s.push_back([&] {
        default_checked = IsDlgButtonChecked(dlg_now(), rad3);
        char text[64] = "";
        GetDlgItemText(dlg_now(), stc1, text, sizeof text);
        shown_default = text;
        SetFocus(item(cmb1));
        press(VK_UP); // from the default to Laser
    });
    s.push_back([] { click(item(rad2)); });
    s.push_back([] { SetFocus(item(cmb2)); });
    for (int i = 0; i < 9; ++i)
        s.push_back([] { press(VK_UP); }); // to the first paper, Letter, whatever the system's default
    s.push_back([] { press(VK_DOWN); });   // and to Legal
    s.push_back([] {
        EXPECT_TRUE(IsDlgButtonChecked(dlg_now(), rad4)); // choosing a printer is choosing a specific one
        EXPECT_TRUE(LayerSaveWindowPng(dlg_now(), test_png_path("commdlg_print_setup.png").c_str()));
        click(item(IDOK));
    });
    ASSERT_TRUE(run(s)) << CommDlgExtendedError();
    EXPECT_TRUE(default_checked);
    EXPECT_EQ(shown_default, "PDF Printer on PDF:");
    Names n = names_of(pd.hDevNames);
    EXPECT_EQ(n.device, "Laser");
    EXPECT_EQ(n.driver, "lj");
    EXPECT_EQ(n.port, "lpt1:");
    EXPECT_EQ(n.def, 0);
    DEVMODE dm = mode_of(pd.hDevMode);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_LEGAL);
}

TEST_F(PrintTest, SetupStartsFromTheCallersBlocksAndCancelKeepsThem)
{
    two_printers();
    pd.Flags = PD_PRINTSETUP;
    pd.hDevNames = names_block("lj", "Laser", "lpt1:");
    pd.hDevMode = GlobalAlloc(GHND, sizeof(DEVMODE));
    auto *dm = static_cast<DEVMODE *>(GlobalLock(pd.hDevMode));
    dm->dmFields = DM_ORIENTATION;
    dm->dmOrientation = DMORIENT_LANDSCAPE;
    GlobalUnlock(pd.hDevMode);
    HGLOBAL names = pd.hDevNames, mode = pd.hDevMode;
    bool specific = false, landscape = false;
    std::string chosen;
    EXPECT_FALSE(run({[&] {
        specific = IsDlgButtonChecked(dlg_now(), rad4);
        landscape = IsDlgButtonChecked(dlg_now(), rad2);
        char text[64] = "";
        GetDlgItemText(dlg_now(), cmb1, text, sizeof text);
        chosen = text;
        press(VK_ESCAPE);
    }}));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_TRUE(specific);
    EXPECT_TRUE(landscape);
    EXPECT_EQ(chosen, "Laser on lpt1:");
    EXPECT_EQ(pd.hDevNames, names);
    EXPECT_EQ(pd.hDevMode, mode);
}

TEST_F(PrintTest, PrintDialogChecksThePageRange)
{
    two_printers();
    pd.nMinPage = 1;
    pd.nMaxPage = 10;
    pd.nFromPage = 1;
    pd.nToPage = 10;
    pd.nCopies = 1;
    pd.Flags = PD_NOSELECTION | PD_HIDEPRINTTOFILE;
    bool refused = false;
    std::vector<std::function<void()>> s;
    s.push_back([] {
        EXPECT_FALSE(IsWindowEnabled(item(rad2)));
        EXPECT_FALSE(IsWindowVisible(item(chx1)));
        SetFocus(item(edt1));
        SendMessage(item(edt1), EM_SETSEL, 0, MAKELPARAM(0, -1));
        type('3');
    });
    s.push_back([] { press(VK_TAB); }); // to "To", its text selected
    s.push_back([] { type('1'); });
    s.push_back([] { type('2'); });
    s.push_back([] { press(VK_TAB); }); // copies
    s.push_back([] { type('2'); });
    s.push_back([] { click(item(IDOK)); });
    s.push_back(wait_until([] { return !GetDlgItem(GetActiveWindow(), edt1); }));
    s.push_back([&] {
        refused = true;
        press(VK_RETURN); // the message; the page box is selected again
    });
    s.push_back([] { type('5'); });
    s.push_back([] { click(item(IDOK)); });
    ASSERT_TRUE(run(s)) << CommDlgExtendedError();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
    EXPECT_EQ(pd.nFromPage, 3u);
    EXPECT_EQ(pd.nToPage, 5u);
    EXPECT_EQ(pd.nCopies, 2u);
    EXPECT_EQ(names_of(pd.hDevNames).device, "PDF Printer");
}

TEST_F(PrintTest, PrintDialogOpensTheSetupDialogInsideIt)
{
    two_printers();
    pd.Flags = PD_NOPAGENUMS;
    std::string before, after;
    std::vector<std::function<void()>> s;
    s.push_back([&] {
        char text[64] = "";
        GetDlgItemText(dlg_now(), stc1, text, sizeof text);
        before = text;
        EXPECT_FALSE(IsWindowEnabled(item(edt1)));
        click(item(psh1));
    });
    s.push_back(wait_until([] { return GetDlgItem(GetActiveWindow(), rad4) != nullptr; }));
    s.push_back([] {
        SetFocus(item(cmb1));
        press(VK_UP); // Laser
    });
    s.push_back([] { click(item(IDOK)); });
    s.push_back(wait_until([] { return GetDlgItem(GetActiveWindow(), edt3) != nullptr; }));
    s.push_back([&] {
        char text[64] = "";
        GetDlgItemText(dlg_now(), stc1, text, sizeof text);
        after = text;
        click(item(IDOK));
    });
    ASSERT_TRUE(run(s)) << CommDlgExtendedError();
    EXPECT_EQ(before, "Default Printer (PDF Printer on PDF:)");
    EXPECT_EQ(after, "Laser on lpt1:");
    EXPECT_EQ(names_of(pd.hDevNames).device, "Laser");
    EXPECT_FALSE(pd.Flags & PD_PAGENUMS);
}

TEST_F(PrintTest, BadRecordsGiveTheirErrorCodes)
{
    two_printers();
    pd.lStructSize = 12;
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_PRINTSETUP | PD_ENABLESETUPHOOK;
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_NOHOOK));
    pd.Flags = PD_PRINTSETUP | PD_ENABLESETUPTEMPLATE;
    pd.lpSetupTemplateName = "Missing";
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_NOHINSTANCE));
    pd.Flags = PD_PRINTSETUP | PD_ENABLESETUPTEMPLATEHANDLE;
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_NOTEMPLATE));
    EXPECT_FALSE(PrintDlg(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

} // namespace
