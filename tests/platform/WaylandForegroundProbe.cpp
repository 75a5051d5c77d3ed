// The window table bringing a window to the front on a Wayland compositor
// (run by with-sway.sh): with another client's window focused, SetForeground
// gives the program's window the focus; on the window that has it already,
// it leaves the window be. Run with --other, it is that other client: one
// window, shown until the probe ends it. Exits 0 when all held.

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/qt/WindowTableQt.h"

namespace {

bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 20000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Counts the times the window was hidden.
class HideCounter final : public QObject {
  public:
    int hides = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            ++hides;
        }
        return QObject::eventFilter(watched, event);
    }
};

int Fail(const char* what) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--other") == 0) {
        QWidget other;
        other.setWindowTitle(QStringLiteral("Other"));
        other.resize(640, 480);
        other.show();
        return QApplication::exec();
    }
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        return Fail("not a Wayland client");
    }
    quotamin::QtWindows windows;
    QWidget ours;
    ours.setWindowTitle(QStringLiteral("Quotamin"));
    ours.setFixedSize(300, 200);
    HideCounter counter;
    ours.installEventFilter(&counter);
    quotamin::QtWindow entry;
    entry.widget = &ours;
    const quotamin::WindowHandle handle = windows.Add(std::move(entry));
    ours.show();
    if (!WaitFor([&] { return ours.isActiveWindow(); })) {
        return Fail("the window, new, did not get the focus");
    }
    // Already in front: nothing is unmapped.
    windows.SetForeground(handle);
    if (counter.hides != 0 || !ours.isVisible()) {
        return Fail("the active window was hidden");
    }

    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--other")});
    if (!WaitFor([&] { return !ours.isActiveWindow(); })) {
        return Fail("the other client's window did not take the focus");
    }
    windows.SetForeground(handle);
    const bool focused = WaitFor([&] { return ours.isActiveWindow(); });
    other.terminate();
    other.waitForFinished();
    if (!focused) {
        return Fail("the window did not come to the front");
    }
    if (!ours.isVisible() || windows.Foreground() != handle) {
        return Fail("the window table lost the window");
    }
    std::puts("the window came to the front");
    return 0;
}
