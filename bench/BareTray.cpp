// The reference of the desktop program's memory figure: the least a Qt
// program of its kind is, one hidden dialog with a text box and a button, and
// an icon in the notification area, built with the program's flags.

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QVBoxLayout>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QDialog dialog;
    QVBoxLayout layout(&dialog);
    QLineEdit status(QStringLiteral("You still have 120 minutes remaining"));
    QPushButton close(QStringLiteral("Close"));
    layout.addWidget(&status);
    layout.addWidget(&close);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::darkGreen);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.setToolTip(QStringLiteral("bob, 120 minutes remaining"));
    icon.show();
    QObject::connect(&icon, &QSystemTrayIcon::activated, &dialog, &QDialog::show);
    return application.exec();
}
