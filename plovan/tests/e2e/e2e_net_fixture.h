// A network entry pointing at a server of the test, and what a user sees of
// it: the screen read through a selection, a copy and the clipboard (so
// tests that read it run on an X server), message boxes, and whether the
// program still holds a connection (closing asks first while it does).
#pragma once

#include "e2e_fixture.h"
#include "peers.h"

#include <string>
#include <vector>

namespace e2enet {

const int CMD_CONNECT = 305;
const int CMD_DISCONNECT = 10001;
const int CMD_TRACE = 12501;
const int CMD_REPLAY = 12502;
const int STR_CAPTION = 3016;
const int MSG_FIREWALL_REFUSED = 3154;
const int MSG_HOST_NOT_FOUND = 3167;
const int MSG_SOCKETS_NOT_STARTED = 3141;
const int MSG_SOCKETS_UNAVAILABLE = 3348;
const int EMULATION_VT100 = 11;
const int EMULATION_VT220 = 13;
const int LOGIN_MS = 20000; // telnetd's login takes its time under the sanitizers

// The entry "NetHost" (made current) for host:port, with more keys.
inline std::vector<e2e::IniChange> net_entry(const std::string &host, int port, int emulation,
                                             const std::vector<e2e::IniChange> &more = {})
{
    std::vector<e2e::IniChange> c = {
        {"TERM", "HOST", "NetHost"},
        {"TERM", "TOOLBAR", "0"},
        {"TERM", "ButtonBar", "0"},
        {"NetHost", "Phone", host},
        {"NetHost", "TELNETPORT", std::to_string(port)},
        {"NetHost", "network", "2"},
        {"NetHost", "emulation", std::to_string(emulation)},
        {"NetHost", "MAXROWS", "24"},
        {"NetHost", "MAXCOLS", "80"},
        {"NetHost", "SCROLL_LINES", "200"},
        {"NetHost", "bg", "24,28,38"},
        {"NetHost", "fg", "220,223,228"},
        {"NetHost", "FONT", "-16,0,0,0,400,0,0,0,0,0,0,0,49[qrx_ansi]"},
    };
    c.insert(c.end(), more.begin(), more.end());
    return c;
}

class NetE2E : public E2E {
protected:
    // Starts the program on the settings and waits for the entry's title.
    void open(const std::vector<e2e::IniChange> &settings, const std::vector<std::string> &args = {})
    {
        e2e::write_settings(ini(), settings);
        m = start(p, args);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(title_becomes(p, m, "NetHost")) << p.text(m);
    }

    std::string screen() { return e2e::copy_screen(p, m); }

    bool shows(const std::string &part, int ms = 8000)
    {
        std::string last;
        bool ok = e2e::wait_until([&] { return (last = screen()).find(part) != std::string::npos; }, ms);
        if (!ok)
            ADD_FAILURE() << "not on screen: \"" << part << "\"; screen:\n" << last << "\nlog:\n" << p.log();
        return ok;
    }

    // A line typed at the host, ended with the Return key.
    bool enter(const std::string &line)
    {
        return p.type(line) && p.key(VK_RETURN) && p.settle(m);
    }

    // Logs in by typed keys as the test user, waiting for each prompt.
    bool log_in(const peers::TestUser &user)
    {
        if (!shows("login:", LOGIN_MS) || !enter(user.name))
            return false;
        if (!shows("Password:", LOGIN_MS) || !enter(user.password))
            return false;
        return shows("~$", LOGIN_MS);
    }

    // Whether the program holds a connection: closing its window asks
    // first then, and the question is answered "no". When it holds none,
    // the program ends here.
    static bool holds_connection(e2e::Plovan &q, HWND window)
    {
        q.post(window, WM_CLOSE, 0, 0);
        HWND box = nullptr;
        e2e::wait_until([&] { return (box = q.window("#32770", e2e::lang_string(STR_CAPTION))) || q.wait_exit(0) >= 0; });
        if (!box)
            return false;
        q.click(box, IDNO);
        q.wait_until_gone(box);
        return true;
    }
    bool still_connected() { return holds_connection(p, m); }

    // The text of the message box the program shows next ("" when none
    // comes), closed with OK.
    std::string message_box(int ms = e2e::STEP_MS)
    {
        HWND box = p.wait_window("#32770", e2e::lang_string(STR_CAPTION), ms);
        if (!box)
            return "";
        std::string text;
        e2e::wait_until([&] { return !(text = e2e::dialog_texts(p, box)).empty(); }, ms);
        // A box found the moment it appears may not have its buttons yet:
        // the click is repeated until the box is gone.
        e2e::wait_until([&] { return p.click(box, IDOK) && p.wait_until_gone(box, 500); }, ms);
        return text;
    }

    e2e::Plovan p;
    HWND m = nullptr;
};

} // namespace e2enet
