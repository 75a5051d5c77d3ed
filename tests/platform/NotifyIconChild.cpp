// The program's icon in a process of its own, on the session bus that its
// environment names, as the program has it: Qt decides once per process, at
// its first tray icon, whether to put its tray icons on the bus itself, and
// the test looks for such an icon on the bus. Prints who shows the icon
// ("item", "fallback" or "nothing") each time that changes; ends when its
// input does.

#include <unistd.h>

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <cstdio>

#include "platform/Messages.h"
#include "platform/qt/NotifyIconsQt.h"

int main(int argc, char** argv) {
    using quotamin::QtNotifyIcons;
    QApplication application(argc, argv);
    QtNotifyIcons icons(QtNotifyIcons::Host{
        [](quotamin::IconHandle) {
            QPixmap red(32, 32);
            red.fill(Qt::red);
            return QIcon(red);
        },
        [](const quotamin::NotifyIconData&, std::uint32_t) {},
        [](quotamin::WindowHandle) { return std::vector<quotamin::MenuItem>{}; },
        [](quotamin::WindowHandle) { return true; },
        [](quotamin::WindowHandle, std::uintptr_t) {}});
    quotamin::NotifyIconData data;
    data.hWnd = static_cast<quotamin::WindowHandle>(1);
    data.uID = 128;
    data.uFlags = quotamin::NIF_ICON | quotamin::NIF_TIP;
    icons.Apply(quotamin::NIM_ADD, data);

    const char* said = "";
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const char* now = "nothing";
        for (const QtNotifyIcons::ShownIcon& icon : icons.Shown()) {
            now = icon.by == QtNotifyIcons::ShownBy::Item       ? "item"
                  : icon.by == QtNotifyIcons::ShownBy::Fallback ? "fallback"
                                                                : "nothing";
        }
        if (now != said) {
            std::printf("%s\n", now);
            std::fflush(stdout);
            said = now;
        }
    });
    look.start(10);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            QCoreApplication::quit();
        }
    });
    return QApplication::exec();
}
