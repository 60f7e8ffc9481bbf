#include "qtapp.h"

#include <QGuiApplication>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Qt keeps references to argc/argv for the life of the application.
struct Arguments {
    std::vector<std::string> strings;
    std::vector<char *> pointers;
    int count = 0;
};

Arguments &process_arguments()
{
    static Arguments args;
    if (args.pointers.empty()) {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string arg;
        while (std::getline(in, arg, '\0'))
            args.strings.push_back(arg);
        if (args.strings.empty())
            args.strings.push_back("plovan");
        // Qt would take options such as -style meant for the program.
        args.strings.resize(1);
        for (auto &s : args.strings)
            args.pointers.push_back(s.data());
        args.pointers.push_back(nullptr);
        args.count = int(args.strings.size());
    }
    return args;
}

} // namespace

QGuiApplication *qt_app()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return app;
    // Without a display there is still a usable layer: draw off screen.
    if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Arguments &args = process_arguments();
    return new QGuiApplication(args.count, args.pointers.data());
}
