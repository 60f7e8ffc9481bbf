// The finger dialog against in.fingerd on 127.0.0.1:79: the answer for the
// test user is shown, and the query added to the list is kept in [TERM]
// when the dialog closes.
#include "e2e_net_fixture.h"
#include "e2e_net_fixed_port.h"

using namespace e2enet;

TEST_F(NetE2E, FingerDialogShowsTheUserAndKeepsTheQuery)
{
    const int CMD_FINGER = 12400, QUERY_COMBO = 671, RESULT_EDIT = 677, ADD_BUTTON = 681;
    const peers::TestUser &user = peers::test_user();
    ASSERT_TRUE(user.ok()) << user.error;
    ASSERT_EQ(access("/usr/bin/finger", X_OK), 0) << "in.fingerd needs /usr/bin/finger (package finger)";
    FixedPortServer fingerd(FINGER_PORT, "/usr/sbin/in.fingerd", ",su=nobody");
    ASSERT_TRUE(fingerd.ok()) << fingerd.error();
    open(net_entry("127.0.0.1", 23, EMULATION_VT100));

    ASSERT_TRUE(p.command(CMD_FINGER));
    HWND dialog = p.wait_window("#32770", "Finger");
    ASSERT_NE(dialog, nullptr);
    const std::string query = user.name + "@127.0.0.1";
    ASSERT_TRUE(p.set_text(dialog, QUERY_COMBO, query));
    ASSERT_TRUE(p.click(dialog, IDOK));
    std::string result;
    EXPECT_TRUE(e2e::wait_until([&] { return (result = p.text(dialog, RESULT_EDIT)).find("Login: " + user.name) != std::string::npos; }))
        << "result: \"" << result << "\"\nfingerd:\n" << fingerd.log();
    // Added to the list, the query is kept when the dialog closes.
    ASSERT_TRUE(p.click(dialog, ADD_BUTTON));
    ASSERT_TRUE(p.click(dialog, IDCANCEL));
    ASSERT_TRUE(p.wait_until_gone(dialog));
    EXPECT_EQ(p.quit(), 0) << p.log();
    EXPECT_EQ(saved().get("TERM", "Finger00"), query);
}
