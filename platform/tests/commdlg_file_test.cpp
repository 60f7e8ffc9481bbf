// The Open and Save As dialogs driven as a user would (keys and clicks
// through the dialog's own loop), checked by what the caller gets back.
#include "dlg_driver.h"
#include "testsupport.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

using namespace dlgtest;

namespace {

const auto *const runtime_env = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("plovan-filedlg"));

const char TEXT_FILTER[] = "Text Files (*.txt)\0*.txt\0Logs (*.log)\0*.log\0All Files (*.*)\0*.*\0";

// The file dialog that is up: the active window with a directories list.
HWND file_dialog()
{
    HWND a = GetActiveWindow();
    return a && GetDlgItem(a, lst2) ? a : nullptr;
}

// A message box over the file dialog.
HWND message_box()
{
    HWND a = GetActiveWindow();
    return a && class_of(a) == "#32770" && !GetDlgItem(a, lst2) ? a : nullptr;
}

std::string text_of(HWND dlg, int id)
{
    char buf[PATH_MAX] = "";
    GetDlgItemText(dlg, id, buf, sizeof buf);
    return buf;
}

std::vector<std::string> items(HWND dlg, int id)
{
    HWND list = GetDlgItem(dlg, id);
    std::vector<std::string> out;
    int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[PATH_MAX] = "";
        SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)buf);
        out.push_back(buf);
    }
    return out;
}

int index_of(HWND dlg, int id, const std::string &text)
{
    std::vector<std::string> all = items(dlg, id);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == text)
            return int(i);
    return -1;
}

LPARAM item_point(HWND list, int i)
{
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, WPARAM(i), (LPARAM)&r);
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A click on a list's item; keys is MK_CONTROL or MK_SHIFT for a click
// with those held.
void click_item(HWND dlg, int id, const std::string &text, WPARAM keys = 0)
{
    HWND list = GetDlgItem(dlg, id);
    LPARAM at = item_point(list, index_of(dlg, id, text));
    PostMessage(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    PostMessage(list, WM_LBUTTONUP, keys, at);
}

void double_click_item(HWND dlg, int id, const std::string &text)
{
    HWND list = GetDlgItem(dlg, id);
    LPARAM at = item_point(list, index_of(dlg, id, text));
    PostMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessage(list, WM_LBUTTONUP, 0, at);
    PostMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessage(list, WM_LBUTTONUP, 0, at);
}

// Replaces the name box's text as a user does: the box has the focus with
// its text selected, then the letters and Enter.
void type_name(const std::string &s)
{
    HWND dlg = file_dialog();
    HWND edit = GetDlgItem(dlg, edt1);
    SendMessage(dlg, WM_NEXTDLGCTL, (WPARAM)edit, TRUE);
    for (char c : s)
        type(c);
}

void type_name_and_enter(const std::string &s)
{
    type_name(s);
    press(VK_RETURN);
}

// As wait_until, for what another process does: up to ten seconds.
std::function<void()> wait_long(std::function<bool()> condition)
{
    auto tries = std::make_shared<int>(0);
    return [condition, tries] {
        if (!condition() && ++*tries < 1000)
            --next_step();
    };
}

std::function<void()> wait_for_dialog() { return wait_until([] { return file_dialog() != nullptr; }); }
std::function<void()> wait_for_message_box() { return wait_until([] { return message_box() != nullptr; }); }

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        dir_ = tmp_.path();
        for (const char *f : {"alpha.txt", "Beta.TXT", "gamma.log", "notes", ".hidden.txt"})
            write_file(tmp_.file(f), "x");
        for (const char *d : {"docs", "Archive", "zeta", ".cache"})
            mkdir(tmp_.file(d).c_str(), 0700);
        write_file(tmp_.file("docs/inner.txt"), "x");
        memset(file_, 0, sizeof file_);
        memset(title_, 0, sizeof title_);
        ofn_ = OPENFILENAME{};
        ofn_.lStructSize = sizeof ofn_;
        ofn_.lpstrFilter = TEXT_FILTER;
        ofn_.nFilterIndex = 1;
        ofn_.lpstrFile = file_;
        ofn_.nMaxFile = sizeof file_;
        ofn_.lpstrFileTitle = title_;
        ofn_.nMaxFileTitle = sizeof title_;
        ofn_.lpstrInitialDir = dir_.c_str();
    }
    void TearDown() override { ASSERT_EQ(chdir(cwd_), 0); }
    BOOL open(std::vector<std::function<void()>> s) { return drive(std::move(s), GetOpenFileName); }
    BOOL save(std::vector<std::function<void()>> s) { return drive(std::move(s), GetSaveFileName); }
    BOOL drive(std::vector<std::function<void()>> s, BOOL (*call)(OPENFILENAME *))
    {
        // A dialog still up long after the test's steps is a fault: it is
        // cancelled, so that the test fails instead of hanging.
        s.push_back(wait_long([] { return GetActiveWindow() == nullptr; }));
        s.push_back([] {
            if (HWND a = GetActiveWindow()) {
                ADD_FAILURE() << "a dialog was left open";
                PostMessage(a, WM_COMMAND, IDCANCEL, 0);
                --next_step();
            }
        });
        run_steps(std::move(s));
        BOOL ok = call(&ofn_);
        // The step timer stops itself at its next tick once nothing is left;
        // it must not live on into the next dialog.
        steps().clear();
        DWORD until = GetTickCount() + 30;
        MSG m;
        while (GetTickCount() < until)
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&m);
        return ok;
    }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    TempDir tmp_;
    std::string dir_;
    char cwd_[PATH_MAX] = "";
    char file_[1024];
    char title_[256];
    OPENFILENAME ofn_{};
};

} // namespace

TEST_F(FileDialogTest, OpenShowsSortedListsAndReturnsTheChosenFile)
{
    std::vector<std::string> files, dirs;
    std::string shown_dir, name_box, caption;
    BOOL ok = open({wait_for_dialog(),
                    [&] {
                        HWND d = file_dialog();
                        files = items(d, lst1);
                        dirs = items(d, lst2);
                        shown_dir = text_of(d, stc1);
                        name_box = text_of(d, edt1);
                        char t[64] = "";
                        GetWindowText(d, t, sizeof t);
                        caption = t;
                        click_item(d, lst1, "Beta.TXT");
                    },
                    [] { press(VK_RETURN); }});
    ASSERT_TRUE(ok) << CommDlgExtendedError();
    // Case-blind patterns and order; the system's hidden names are left out.
    EXPECT_EQ(files, (std::vector<std::string>{"alpha.txt", "Beta.TXT"}));
    std::vector<std::string> want_dirs;
    for (const auto &part : std::filesystem::path(dir_))
        if (part != "")
            want_dirs.push_back(part.string());
    for (const char *sub : {"Archive", "docs", "zeta"})
        want_dirs.push_back(sub);
    EXPECT_EQ(dirs, want_dirs);
    EXPECT_EQ(shown_dir, dir_);
    EXPECT_EQ(name_box, "*.txt");
    EXPECT_EQ(caption, "Open");

    EXPECT_STREQ(file_, path("Beta.TXT").c_str());
    EXPECT_EQ(ofn_.nFileOffset, dir_.size() + 1);
    EXPECT_EQ(ofn_.nFileExtension, dir_.size() + 1 + strlen("Beta."));
    EXPECT_STREQ(title_, "Beta.TXT");
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // The process is left in the directory the user ended in.
    char now[PATH_MAX] = "";
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), dir_);
}

// Where the dialog starts: a directory in the proposed name wins over the
// initial directory; a pattern there becomes the list's; an empty name
// shows the file type's pattern.
TEST_F(FileDialogTest, StartsFromTheProposedNameAndDirectory)
{
    struct Case {
        std::string file, initial_dir, want_dir, want_box;
        std::vector<std::string> want_files;
    } cases[] = {
        {"", dir_, dir_, "*.txt", {"alpha.txt", "Beta.TXT"}},
        {"notes", dir_, dir_, "notes", {"alpha.txt", "Beta.TXT"}},
        {dir_ + "/docs/*.txt", dir_ + "/zeta", dir_ + "/docs", "*.txt", {"inner.txt"}},
        {dir_ + "/*.log", "", dir_, "*.log", {"gamma.log"}},
        {dir_ + "/docs/new.txt", "", dir_ + "/docs", "new.txt", {"inner.txt"}},
        {dir_ + "/Archive", "", dir_ + "/Archive", "*.txt", {}},
        {"", dir_ + "/no-such-dir", cwd_, "*.txt", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file + " in " + c.initial_dir);
        snprintf(file_, sizeof file_, "%s", c.file.c_str());
        ofn_.lpstrInitialDir = c.initial_dir.c_str();
        std::string shown_dir, box;
        std::vector<std::string> files;
        open({wait_for_dialog(), [&] {
                  shown_dir = text_of(file_dialog(), stc1);
                  box = text_of(file_dialog(), edt1);
                  files = items(file_dialog(), lst1);
                  press(VK_ESCAPE);
              }});
        EXPECT_EQ(shown_dir, c.want_dir);
        EXPECT_EQ(box, c.want_box);
        if (c.want_dir != cwd_)
            EXPECT_EQ(files, c.want_files);
    }
}

// A pattern typed into the name box filters the list, a directory typed
// there is entered, and a relative path is taken against the directory shown.
TEST_F(FileDialogTest, TypedPatternsAndDirectoriesChangeTheView)
{
    std::vector<std::string> after_pattern, in_docs;
    std::string box_after_pattern, dir_after_docs, box_after_docs;
    BOOL ok = open({wait_for_dialog(), [] { type_name_and_enter("*.log"); },
                    [&] {
                        after_pattern = items(file_dialog(), lst1);
                        box_after_pattern = text_of(file_dialog(), edt1);
                        type_name_and_enter("docs");
                    },
                    [&] {
                        in_docs = items(file_dialog(), lst1);
                        dir_after_docs = text_of(file_dialog(), stc1);
                        box_after_docs = text_of(file_dialog(), edt1);
                        type_name_and_enter("*.txt");
                    },
                    [&] {
                        in_docs = items(file_dialog(), lst1);
                        type_name_and_enter("../notes");
                    }});
    ASSERT_TRUE(ok);
    EXPECT_EQ(after_pattern, (std::vector<std::string>{"gamma.log"}));
    EXPECT_EQ(box_after_pattern, "*.log");
    EXPECT_EQ(dir_after_docs, path("docs"));
    EXPECT_EQ(box_after_docs, "*.log");
    EXPECT_EQ(in_docs, (std::vector<std::string>{"inner.txt"}));
    EXPECT_STREQ(file_, path("notes").c_str());
    EXPECT_EQ(ofn_.nFileExtension, strlen(file_)); // no extension: the terminating NUL
}

// Directories are entered by a double click, by Enter in the list, and left
// through the path above them; the file types box changes the pattern.
TEST_F(FileDialogTest, DirectoriesListAndFileTypes)
{
    std::string after_click, after_parent, after_enter;
    std::vector<std::string> logs;
    std::string box_after_type;
    ofn_.Flags = OFN_NOCHANGEDIR;
    BOOL ok = open({wait_for_dialog(), [] { double_click_item(file_dialog(), lst2, "docs"); },
                    [&] {
                        after_click = text_of(file_dialog(), stc1);
                        std::string parent = std::filesystem::path(dir_).filename().string();
                        double_click_item(file_dialog(), lst2, parent);
                    },
                    [&] {
                        after_parent = text_of(file_dialog(), stc1);
                        HWND d = file_dialog();
                        SendMessage(d, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(d, lst2), TRUE);
                        press(VK_END); // "zeta", the last subdirectory
                        press(VK_RETURN);
                    },
                    [&] {
                        after_enter = text_of(file_dialog(), stc1);
                        type_name_and_enter("..");
                    },
                    [&] {
                        HWND d = file_dialog();
                        SendMessage(d, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(d, cmb1), TRUE);
                        press(VK_DOWN); // "Logs (*.log)"
                    },
                    [&] {
                        logs = items(file_dialog(), lst1);
                        box_after_type = text_of(file_dialog(), edt1);
                        type_name_and_enter("gamma.log");
                    }});
    ASSERT_TRUE(ok);
    EXPECT_EQ(after_click, path("docs"));
    EXPECT_EQ(after_parent, dir_);
    EXPECT_EQ(after_enter, path("zeta"));
    EXPECT_EQ(logs, (std::vector<std::string>{"gamma.log"}));
    EXPECT_EQ(box_after_type, "*.log");
    EXPECT_STREQ(file_, path("gamma.log").c_str());
    EXPECT_EQ(ofn_.nFilterIndex, 2u); // the file type last chosen
    // OFN_NOCHANGEDIR: the process stays where it was.
    char now[PATH_MAX] = "";
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, cwd_);
}

// Several names: the directory and the names, blank-separated, as Windows
// 3.1 gives them; one name alone comes back as its path.
TEST_F(FileDialogTest, MultipleSelection)
{
    ofn_.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    ofn_.nFilterIndex = 3;
    std::string box;
    BOOL ok = open({wait_for_dialog(),
                    [] {
                        click_item(file_dialog(), lst1, "alpha.txt");
                        click_item(file_dialog(), lst1, "gamma.log", MK_CONTROL);
                    },
                    [&] {
                        box = text_of(file_dialog(), edt1);
                        press(VK_RETURN);
                    }});
    ASSERT_TRUE(ok);
    EXPECT_EQ(box, "alpha.txt gamma.log");
    EXPECT_EQ(std::string(file_), dir_ + " alpha.txt gamma.log");
    EXPECT_EQ(ofn_.nFileOffset, dir_.size() + 1);

    memset(file_, 0, sizeof file_);
    ok = open({wait_for_dialog(), [] { type_name_and_enter("notes Beta.TXT"); }});
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(file_), dir_ + " notes Beta.TXT");

    memset(file_, 0, sizeof file_);
    ok = open({wait_for_dialog(), [] { type_name_and_enter("notes"); }});
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(file_), path("notes"));
}

// Names the flags refuse: a message box says why and the dialog stays with
// the caller's buffer untouched.
TEST_F(FileDialogTest, MustExistRefusals)
{
    struct Case {
        DWORD flags;
        const char *typed;
        bool save;
    } cases[] = {
        {OFN_FILEMUSTEXIST, "missing.txt", false},
        {OFN_PATHMUSTEXIST, "nodir/new.txt", false},
        {OFN_PATHMUSTEXIST, "nodir/new.txt", true},
        {OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT, "alpha.txt missing.txt", false},
        {OFN_NOREADONLYRETURN, "locked.txt", true},
    };
    write_file(tmp_.file("locked.txt"), "x");
    chmod(tmp_.file("locked.txt").c_str(), 0400);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        ofn_.Flags = c.flags;
        memset(file_, 0, sizeof file_);
        bool box_seen = false, dialog_stayed = false;
        std::string typed = c.typed;
        std::vector<std::function<void()>> s = {wait_for_dialog(), [typed] { type_name_and_enter(typed); },
                                                wait_for_message_box(),
                                                [&] {
                                                    box_seen = message_box() != nullptr;
                                                    press(VK_RETURN);
                                                },
                                                wait_for_dialog(),
                                                [&] {
                                                    dialog_stayed = file_dialog() != nullptr;
                                                    press(VK_ESCAPE);
                                                }};
        BOOL ok = c.save ? save(s) : open(s);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(box_seen);
        EXPECT_TRUE(dialog_stayed);
        EXPECT_STREQ(file_, "");
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
}

// Without the flags a new name in an existing directory is fine, and the
// default extension is added to a name that has none.
TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing)
{
    ofn_.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    ofn_.lpstrDefExt = "txt";
    std::string caption;
    BOOL ok = save({wait_for_dialog(),
                    [&] {
                        char t[64] = "";
                        GetWindowText(file_dialog(), t, sizeof t);
                        caption = t;
                        type_name_and_enter("report");
                    }});
    ASSERT_TRUE(ok);
    EXPECT_EQ(caption, "Save As");
    EXPECT_STREQ(file_, path("report.txt").c_str());
    EXPECT_FALSE(ofn_.Flags & OFN_EXTENSIONDIFFERENT);

    // An existing file: "No" keeps the dialog, "Yes" takes the name.
    int asked = 0;
    memset(file_, 0, sizeof file_);
    ok = save({wait_for_dialog(), [] { type_name_and_enter("alpha"); }, wait_for_message_box(),
               [&] {
                   asked += message_box() != nullptr;
                   press('N');
               },
               wait_for_dialog(), [] { press(VK_RETURN); }, wait_for_message_box(),
               [&] {
                   asked += message_box() != nullptr;
                   press('Y');
               }});
    ASSERT_TRUE(ok);
    EXPECT_EQ(asked, 2);
    EXPECT_STREQ(file_, path("alpha.txt").c_str());
}

// A buffer too small for the answer: FALSE, FNERR_BUFFERTOOSMALL and the
// size needed in the first two bytes.
TEST_F(FileDialogTest, BufferTooSmall)
{
    char small[8] = "";
    ofn_.lpstrFile = small;
    ofn_.nMaxFile = sizeof small;
    BOOL ok = open({wait_for_dialog(), [] { type_name_and_enter("alpha.txt"); }});
    EXPECT_FALSE(ok);
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    WORD need = 0;
    memcpy(&need, small, sizeof need);
    EXPECT_EQ(need, path("alpha.txt").size() + 1);

    // The title buffer counts too.
    char tiny_title[4] = "";
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.lpstrFileTitle = tiny_title;
    ofn_.nMaxFileTitle = sizeof tiny_title;
    ok = open({wait_for_dialog(), [] { type_name_and_enter("alpha.txt"); }});
    EXPECT_FALSE(ok);
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
}

TEST_F(FileDialogTest, RecordsThatCannotRun)
{
    struct Case {
        const char *what;
        void (*spoil)(OPENFILENAME *);
        DWORD error;
    } cases[] = {
        {"size", [](OPENFILENAME *o) { o->lStructSize = 12; }, CDERR_STRUCTSIZE},
        {"hook", [](OPENFILENAME *o) { o->Flags = OFN_ENABLEHOOK; }, CDERR_NOHOOK},
        {"no module",
         [](OPENFILENAME *o) {
             o->Flags = OFN_ENABLETEMPLATE;
             o->lpTemplateName = "FILEOPEN";
         },
         CDERR_NOHINSTANCE},
        {"no template",
         [](OPENFILENAME *o) {
             o->Flags = OFN_ENABLETEMPLATE;
             o->hInstance = GetModuleHandle(nullptr);
             o->lpTemplateName = "NOSUCHTEMPLATE";
         },
         CDERR_FINDRESFAILURE},
        {"no buffer", [](OPENFILENAME *o) { o->lpstrFile = nullptr; }, CDERR_INITIALIZATION},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.spoil(&ofn_);
        EXPECT_FALSE(GetOpenFileName(&ofn_));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
    EXPECT_FALSE(GetSaveFileName(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_INITIALIZATION));
}

TEST(FileTitle, NamePartOfAPath)
{
    struct Case {
        const char *path;
        WORD size;
        short result;
        const char *title;
    } cases[] = {
        {"/home/u/notes.txt", 64, 0, "notes.txt"},
        {"notes.txt", 64, 0, "notes.txt"},
        {"/home/u/notes.txt", 5, 10, ""}, // the size it needs
        {"/home/u/", 64, -1, ""},
        {"/home/u/*.txt", 64, -1, ""},
        {"..", 64, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        char buf[64] = "";
        EXPECT_EQ(GetFileTitle(c.path, buf, c.size), c.result);
        EXPECT_STREQ(buf, c.title);
    }
}

namespace {

// What the hooks saw.
struct HookLog {
    LPARAM init_param = 0;
    std::string dir_at_ok;
    int first_messages = 0; // messages before WM_INITDIALOG
    bool initialised = false;
    LPARAM end_lparam = 1;
    UINT end_command = IDOK;
};
HookLog g_hook;

// The directory chooser: OK takes the directory shown in 1088 and ends the
// dialog with success through its own command.
UINT directory_hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG) {
        g_hook.init_param = lp;
        g_hook.initialised = true;
        return TRUE;
    }
    if (!g_hook.initialised)
        ++g_hook.first_messages;
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK && lp != g_hook.end_lparam) {
        char dir[PATH_MAX] = "";
        GetDlgItemText(dlg, stc1, dir, sizeof dir);
        g_hook.dir_at_ok = dir;
        PostMessage(dlg, WM_COMMAND, g_hook.end_command, g_hook.end_lparam);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// The directory chooser pattern on the caller's own template: the hook gets
// the caller's record with WM_INITDIALOG, reads 1088 when OK is pressed and
// ends the dialog with success by posting IDOK with lParam 1 (or, as
// Windows 3.1 hooks do it, IDABORT with the result in lParam).
TEST_F(FileDialogTest, CallerTemplateWithAHookThatEndsTheDialog)
{
    for (UINT end : {UINT(IDOK), UINT(IDABORT)}) {
        SCOPED_TRACE(end);
        g_hook = HookLog{};
        g_hook.end_command = end;
        ofn_.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
        ofn_.hInstance = GetModuleHandle(nullptr);
        ofn_.lpTemplateName = "FILEOPEN";
        ofn_.lpfnHook = directory_hook;
        ofn_.lpstrFilter = nullptr;
        ofn_.lpstrTitle = "Select UpLoad Directory";
        std::string caption;
        BOOL ok = open({wait_for_dialog(),
                        [&] {
                            char t[64] = "";
                            GetWindowText(file_dialog(), t, sizeof t);
                            caption = t;
                            double_click_item(file_dialog(), lst2, "Archive");
                        },
                        [] { click(GetDlgItem(file_dialog(), IDOK)); }});
        EXPECT_TRUE(ok) << CommDlgExtendedError();
        EXPECT_EQ(g_hook.init_param, (LPARAM)&ofn_);
        EXPECT_EQ(g_hook.first_messages, 0);
        EXPECT_EQ(g_hook.dir_at_ok, path("Archive"));
        EXPECT_EQ(caption, "Select UpLoad Directory");
    }
}

namespace {

bool g_append_seen = false;

// The screen dump's hook: the check box 1040 is the caller's "append".
UINT append_hook(HWND dlg, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG)
        g_append_seen = IsDlgButtonChecked(dlg, chx1) == BST_CHECKED;
    return FALSE;
}

} // namespace

// The read-only box 1040: OFN_READONLY in checks it, the user's click comes
// back in the flag; OFN_HIDEREADONLY hides it on the layer's template.
TEST_F(FileDialogTest, CheckBox1040CarriesTheReadOnlyFlag)
{
    ofn_.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_READONLY;
    ofn_.hInstance = GetModuleHandle(nullptr);
    ofn_.lpTemplateName = "GetFile1";
    ofn_.lpfnHook = append_hook;
    std::string caption;
    BOOL ok = open({wait_for_dialog(),
                    [&] {
                        char t[64] = "";
                        GetWindowText(file_dialog(), t, sizeof t);
                        caption = t;
                        click(GetDlgItem(file_dialog(), chx1));
                    },
                    [] { type_name_and_enter("alpha.txt"); }});
    ASSERT_TRUE(ok);
    EXPECT_TRUE(g_append_seen);
    EXPECT_EQ(caption, "Screen Dump"); // the template's own caption without a title
    EXPECT_FALSE(ofn_.Flags & OFN_READONLY);
    EXPECT_STREQ(file_, path("alpha.txt").c_str());

    ofn_.Flags = OFN_ENABLETEMPLATE;
    ok = open({wait_for_dialog(), [] { click(GetDlgItem(file_dialog(), chx1)); },
               [] { type_name_and_enter("alpha.txt"); }});
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ofn_.Flags & OFN_READONLY);

    bool visible = true;
    ofn_.Flags = OFN_HIDEREADONLY;
    ok = open({wait_for_dialog(), [&] {
                   visible = IsWindowVisible(GetDlgItem(file_dialog(), chx1));
                   press(VK_ESCAPE);
               }});
    EXPECT_FALSE(ok);
    EXPECT_FALSE(visible);
}

// A picture of the Open dialog for a person to look at.
TEST_F(FileDialogTest, OpenDialogPicture)
{
    std::string png = test_png_path("commdlg_file_open.png");
    BOOL saved = FALSE;
    open({wait_for_dialog(), [] { click_item(file_dialog(), lst1, "alpha.txt"); },
          [&] {
              UpdateWindow(file_dialog());
              saved = LayerSaveWindowPng(file_dialog(), png.c_str());
              press(VK_ESCAPE);
          }});
    EXPECT_TRUE(saved);
}

namespace {

// Starts wctl with these arguments without waiting: the dialog's loop must
// keep running to answer it.
pid_t start_wctl(const std::vector<std::string> &args)
{
    return spawn_program(program_dir() + "/wctl", args);
}

// The exit status once wctl has ended, else -1 (still running).
int wctl_status(pid_t pid)
{
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) != pid)
        return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 99;
}

} // namespace

// Another process drives the dialog: the name into 1152, then a click on OK.
TEST_F(FileDialogTest, WctlDrivesTheDialogFromAnotherProcess)
{
    char handle[32] = "";
    pid_t settext = -1, click_ok = -1;
    int settext_status = -1;
    BOOL ok = open({wait_for_dialog(),
                    [&] {
                        snprintf(handle, sizeof handle, "0x%lx", (unsigned long)(uintptr_t)file_dialog());
                        settext = start_wctl({"settext", handle, "1152", "gamma.log"});
                    },
                    wait_long([&] { return (settext_status = wctl_status(settext)) >= 0; }),
                    [&] { click_ok = start_wctl({"click", handle, "1"}); }});
    ASSERT_TRUE(ok);
    EXPECT_EQ(settext_status, 0);
    EXPECT_STREQ(file_, path("gamma.log").c_str());
    int st = 0;
    ASSERT_GT(click_ok, 0);
    waitpid(click_ok, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

namespace {

struct GateLog {
    int cancels_held = 0;
    int names_refused = 0;
    std::string name_shown;
};
GateLog g_gate;

// Holds back the first Cancel (a non-zero answer keeps a message from the
// dialog's own procedure) and refuses the first name through FILEOKSTRING.
UINT gate_hook(HWND, UINT msg, WPARAM wp, LPARAM lp)
{
    static UINT fileok = RegisterWindowMessage(FILEOKSTRING);
    if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL && g_gate.cancels_held == 0) {
        ++g_gate.cancels_held;
        return TRUE;
    }
    if (msg == fileok) {
        g_gate.name_shown = ((OPENFILENAME *)lp)->lpstrFile;
        if (g_gate.names_refused++ == 0)
            return TRUE;
    }
    return FALSE;
}

} // namespace

TEST_F(FileDialogTest, HookAnswersBeforeTheDialog)
{
    g_gate = GateLog{};
    ofn_.Flags = OFN_ENABLEHOOK;
    ofn_.lpfnHook = gate_hook;
    bool up_after_cancel = false, up_after_refusal = false;
    BOOL ok = open({wait_for_dialog(), [] { press(VK_ESCAPE); },
                    [&] {
                        up_after_cancel = file_dialog() != nullptr;
                        type_name_and_enter("alpha.txt");
                    },
                    [&] {
                        up_after_refusal = file_dialog() != nullptr;
                        press(VK_RETURN);
                    }});
    ASSERT_TRUE(ok);
    EXPECT_TRUE(up_after_cancel);
    EXPECT_TRUE(up_after_refusal);
    EXPECT_EQ(g_gate.cancels_held, 1);
    EXPECT_EQ(g_gate.names_refused, 2);
    EXPECT_EQ(g_gate.name_shown, path("alpha.txt"));
    EXPECT_STREQ(file_, path("alpha.txt").c_str());
}
