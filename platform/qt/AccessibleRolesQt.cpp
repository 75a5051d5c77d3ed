#include "platform/qt/AccessibleRolesQt.h"

#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QRadioButton>
#include <memory>

#include "platform/qt/DialogWidget.h"

namespace quotamin {

namespace {

// A top-level window of the program as a dialog. Its name is its accessible
// name, else its title (Qt's rule for windows); a message box's description
// is its message, which a screen reader speaks as the box appears.
class DialogAccessible final : public QAccessibleWidget {
  public:
    explicit DialogAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Dialog) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description) {
            if (const auto* box = qobject_cast<const QMessageBox*>(widget())) {
                return box->text();
            }
        }
        return QAccessibleWidget::text(kind);
    }
};

// A radio button, checked or not, with the button's text as its name; the
// toggle action (a screen reader's "select") toggles it, which the dialog
// heard of as the click it stands for (DialogWidget::Adopt).
class RadioAccessible final : public QAccessibleWidget {
  public:
    explicit RadioAccessible(QRadioButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return WithoutMnemonic(Button()->text());
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Button()->isChecked();
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (Button()->isEnabled()) {
            names.prepend(toggleAction());
        }
        return names;
    }

    void doAction(const QString& action) override {
        if (action == toggleAction()) {
            if (Button()->isEnabled()) {
                Button()->toggle();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    QRadioButton* Button() const { return static_cast<QRadioButton*>(widget()); }

    // "&Log off" is read "Log off"; "&&" is an ampersand.
    static QString WithoutMnemonic(const QString& text) {
        QString plain;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
                ++i;
            }
            plain += text[i];
        }
        return plain;
    }
};

QAccessibleInterface* InterfaceOf(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    // Qt's cache of interfaces owns each from here on, and deletes it with its widget.
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        return std::make_unique<RadioAccessible>(radio).release();
    }
    if (widget->isWindow() && (dynamic_cast<DialogWidget*>(widget) != nullptr ||
                               qobject_cast<QMessageBox*>(widget) != nullptr)) {
        return std::make_unique<DialogAccessible>(widget).release();
    }
    return nullptr;
}

}  // namespace

AccessibleRoles::AccessibleRoles() {
    QAccessible::installFactory(InterfaceOf);
}

AccessibleRoles::~AccessibleRoles() {
    QAccessible::removeFactory(InterfaceOf);
}

}  // namespace quotamin
