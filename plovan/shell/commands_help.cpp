// Help and information: the help files open in the browser, the text files
// in the user's editor, and the about box.
#include "commands_parts.h"

#include "desktop/programs.h"
#include "qrxlogo.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Opens help pages in the browser and text files in the editor, and shows the about box. File
// names come from the language strings and are joined to the program directory, so a translation
// can name its own files. Help pages become an escaped file URL and then a quoted command line,
// while text files go to programs_edit as a plain path. commands_help chooses between them and
// reports a known command as handled even if nothing could be opened.
constexpr int kHelp = 16000, kReadme = 16002, kScriptHelp = 16004, kAbout = 16006;
constexpr int kOrderForm = 311, kHelpTopic = 349, kEditor = 15002;
constexpr int kHelpFile = 3693, kReadmeFile = 3690, kScriptHelpFile = 3695, kOrderFile = 3692;
constexpr int kAboutText = 3020;
constexpr char kAboutPicture[] = "pv48.bmp";
constexpr char kAboutTemplate[] = "About";
constexpr WORD kAboutPictureControl = 360, kAboutTitleControl = 786, kAboutTextControl = 787;
constexpr char kDesktopOpener[] = "xdg-open";

// RFC 3986: everything but the unreserved characters and "/" is escaped.
std::string url_escaped(const char *text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned bytes: with a signed char, a byte above 127 would give a negative index
    // into the hex digits. Each byte is escaped by itself, so a space becomes %20 and the UTF-8
    // pair C3 A9 becomes %C3%A9.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
        const unsigned char c = *p;
        // strchr would also find the closing NUL of its list, but the loop ends before c can be 0.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("-._~/", c)) {
            out.push_back((char)c);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// A help file of the program directory in the browser, at a topic if given.
int open_help(HWND window, const SettingsBlock *block, int fileString, const char *topic)
{
    char name[SETTINGS_PATH_MAX];
    if (shell_string(window, fileString, name, sizeof name) <= 0)
        return 0;
    char path[SETTINGS_PATH_MAX * 2];
    commands_program_path(block, name, path, (int)sizeof path);
    // Only the path is escaped, not the scheme. A "#" within a file name turns into %23, so the
    // one added below is the sole start of a topic.
    std::string url = "file://" + url_escaped(path);
    if (topic && topic[0])
        url += "#" + url_escaped(topic);
    char browser[SETTINGS_PATH_MAX * 4];
    char argument[SETTINGS_PATH_MAX * 8];
    // Path and topic can grow when escaped and again when quoted, hence the larger buffers. If
    // either part cannot be quoted, the page is not opened.
    if (!programs_quote(block->browser[0] ? block->browser : kDesktopOpener, browser, (int)sizeof browser) ||
        !programs_quote(url.c_str(), argument, (int)sizeof argument))
        return 0;
    const std::string line = std::string(browser) + " " + argument;
    return programs_run_line(window, line.c_str(), SW_SHOWNORMAL, nullptr);
}

void about_box(HWND window, const SettingsBlock *block)
{
    aboutParams params;
    // Clears the fields that are not set below, so that SHOWABOUT does not read leftover stack
    // contents.
    std::memset(&params, 0, sizeof params);
    params.instance = block->languageLibrary;
    params.parent = window;
    // The logo is given the dialog's face colour as its background, so that it blends in with the
    // box.
    params.logo.backColor = GetSysColor(COLOR_BTNFACE);
    commands_program_path(block, kAboutPicture, params.logo.fileName, (int)sizeof params.logo.fileName);
    params.pictureControl = kAboutPictureControl;
    params.versionControl = kAboutTitleControl;
    params.aboutControl = kAboutTextControl;
    shell_string(window, STR_CAPTION, params.versionText, (int)sizeof params.versionText);
    shell_string(window, kAboutText, params.aboutText, (int)sizeof params.aboutText);
    SHOWABOUT(&params, kAboutTemplate);
}

} // namespace

int commands_edit_text_file(HWND window, int stringId)
{
    const SettingsBlock *block = shell_settings(window);
    char name[SETTINGS_PATH_MAX];
    // The settings are tested first because the path is built from them. A string that is absent
    // or empty gives 0 and no editor is opened.
    if (!block || shell_string(window, stringId, name, sizeof name) <= 0)
        return 0;
    char path[SETTINGS_PATH_MAX * 2];
    commands_program_path(block, name, path, (int)sizeof path);
    return programs_edit(window, path);
}

int commands_help(HWND window, int command, LPARAM lParam)
{
    const SettingsBlock *block = shell_settings(window);
    if (!block)
        return 0;
    switch (command) {
    case kHelp:
        open_help(window, block, kHelpFile, nullptr);
        return 1;
    case kHelpTopic:
        // Here lParam is a pointer to the topic text, so the sender must keep that text valid
        // until the command has been handled. Null opens the file without a topic.
        open_help(window, block, kHelpFile, reinterpret_cast<const char *>(lParam));
        return 1;
    case kScriptHelp:
        open_help(window, block, kScriptHelpFile, nullptr);
        return 1;
    case kReadme:
        commands_edit_text_file(window, kReadmeFile);
        return 1;
    case kOrderForm:
        commands_edit_text_file(window, kOrderFile);
        return 1;
    case kEditor:
        // No file is named here, so the editor is opened by itself.
        programs_edit(window, nullptr);
        return 1;
    case kAbout:
        about_box(window, block);
        return 1;
    default:
        return 0;
    }
}
