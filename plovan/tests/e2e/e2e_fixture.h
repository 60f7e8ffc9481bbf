// What every scenario starts from: a Windows directory of its own holding
// the first-run settings file (its ModemSetup key makes the program choose
// it), and one copy of the program.
#pragma once

#include "e2e_support.h"
#include "testsupport.h"

#include <gtest/gtest.h>

class E2E : public ::testing::Test {
protected:
    std::string ini() const { return dir.file("plovan.ini"); }
    e2e::Ini saved() const { return e2e::Ini::load(ini()); }

    // Starts p and waits for its main window; fails the test when it does
    // not come, with what the program printed.
    HWND start(e2e::Plovan &p, const std::vector<std::string> &args = {})
    {
        EXPECT_TRUE(p.start(args));
        HWND m = p.main();
        EXPECT_NE(m, nullptr) << "no main window; exit " << p.wait_exit(0) << "; log:\n" << p.log();
        return m;
    }

    // Waits until the main window's title is title.
    bool title_becomes(e2e::Plovan &p, HWND m, const std::string &title)
    {
        return e2e::wait_until([&] { return p.text(m) == title; });
    }

    TempDir dir;
};
