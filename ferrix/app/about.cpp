// The about box, served by the logo library.
#include "app.h"

#include "qrxlogo.h"

namespace ferrix {

namespace {

const char kTemplate[] = "FTPDABOUT";
const char kVersion[] = "Ferrix 4.2.2";
const char kPicture[] = "pv48.bmp";
constexpr COLORREF kBackground = RGB(192, 192, 192);
enum { kPictureControl = 360, kVersionControl = 786, kAboutControl = 787 };

} // namespace

void about_box(App &a)
{
    aboutParams p = {};
    p.instance = a.strings;
    p.logo.backColor = kBackground;
    std::snprintf(p.logo.fileName, sizeof p.logo.fileName, "%s%s", a.programDir.c_str(), kPicture);
    p.parent = a.window;
    p.pictureControl = kPictureControl;
    std::snprintf(p.versionText, sizeof p.versionText, "%s", kVersion);
    std::snprintf(p.aboutText, sizeof p.aboutText, "%s", text(kTxtAboutText).c_str());
    p.versionControl = kVersionControl;
    p.aboutControl = kAboutControl;
    SHOWABOUT(&p, kTemplate);
}

} // namespace ferrix
