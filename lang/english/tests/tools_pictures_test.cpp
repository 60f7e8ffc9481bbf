// Pictures of the keyboard, network, transfer, printing, Ferrix and setup
// dialogs, for a person to look at (test_png_path: english_*.png).
#include "english_support.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ToolsPictures : public ::testing::TestWithParam<const char *> {};

TEST_P(ToolsPictures, DialogShowsAndIsSaved)
{
    ASSERT_TRUE(english::library());
    EXPECT_TRUE(english::dialog_png(GetParam(), std::string("english_") + GetParam() + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolsPictures,
                         ::testing::Values("KEYBOARD", "GETKEYDEF", "KEYPAD", "VIDEO", "KEYMAP", "Colors",
                                           "ANSICOLOR", "GETCOLORDEF", "RESOLVE", "FINGER", "WHO", "MODEMS", "TRANSFER",
                                           "PRINTER", "SmartPrint", "SMARTBUTTONS", "FTPDACCESS", "FTPDSECURITY",
                                           "FTPDNETPASS", "FTPDCONNECTIONS", "FTPDABOUT", "INSTALLDIALOG",
                                           "ASKEXISTDIALOG"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
