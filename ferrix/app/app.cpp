// The program's record and the texts it shows.
#include "app.h"

namespace ferrix {

namespace {

constexpr int kTextSize = 1024;

} // namespace

App &app()
{
    static App a;
    return a;
}

std::string text(unsigned id)
{
    char buf[kTextSize];
    int n = app().strings ? LoadString(app().strings, id, buf, sizeof buf) : 0;
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

void message_box(unsigned id, const std::string &name, UINT icon)
{
    std::string body = text(id);
    if (!name.empty())
        body += "\n" + name;
    MessageBox(app().window, body.c_str(), text(kTxtTitle).c_str(), MB_OK | icon);
}

} // namespace ferrix
