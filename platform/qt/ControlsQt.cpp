/*
 * Builds the Qt widget for one dialog-template control, placed and enabled as the template says,
 * and carries text and check state between the dialog manager and that widget. CreateControlWidget
 * picks the widget by control kind and style bits, sets its geometry, then shrinks the font of a
 * button's or label's text until it fits the room TextRoom finds. ControlText and SetControlText
 * convert between the widgets' text and the Windows form, and ShowCheck shows a check without
 * raising the signals a user's click would.
 */
#include "platform/qt/ControlsQt.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QFontMetrics>
#include <QtGui/QTextOption>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTextEdit>

#include "platform/Messages.h"
#include "platform/Styles.h"
#include "platform/qt/AnsiText.h"

namespace quotamin {

namespace {

constexpr int kIconPixels = 32;

// Picks a QTextEdit for ES_MULTILINE and a QLineEdit otherwise; either is framed when the style
// has WS_BORDER or the extended style has WS_EX_STATICEDGE.
QWidget* CreateEdit(const DialogControl& control, std::uint32_t exStyle, QWidget& dialog) {
    const bool readOnly = (control.style & ES_READONLY) != 0;
    const bool framed = (control.style & WS_BORDER) != 0 || (exStyle & WS_EX_STATICEDGE) != 0;
    if ((control.style & ES_MULTILINE) != 0) {
        auto* edit = new QTextEdit(&dialog);
        edit->setAcceptRichText(false);
        edit->setReadOnly(readOnly);
        // No scroll bars: the template asks for none; the lines wrap at the box's edge.
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QTextOption option = edit->document()->defaultTextOption();
        option.setAlignment((control.style & ES_CENTER) != 0 ? Qt::AlignHCenter : Qt::AlignLeft);
        // A word too long for the line breaks wherever it must, since there is no horizontal
        // scroll bar to reach the rest.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit->document()->setDefaultTextOption(option);
        edit->setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
        // Tab moves the focus to the next control rather than typing a tab into the box.
        edit->setTabChangesFocus(true);
        return edit;
    }
    auto* edit = new QLineEdit(&dialog);
    edit->setReadOnly(readOnly);
    edit->setFrame(framed);
    if ((control.style & ES_PASSWORD) != 0) {
        edit->setEchoMode(QLineEdit::Password);
    }
    if ((control.style & ES_CENTER) != 0) {
        edit->setAlignment(Qt::AlignHCenter);
    }
    return edit;
}

// The types are tried in order: group box, automatic check box, automatic radio button; any other
// style becomes a push button.
QWidget* CreateButton(const DialogControl& control, QWidget& dialog) {
    const QString text = FromAnsi(control.text);
    const bool leftText = (control.style & BS_LEFTTEXT) != 0;
    if (control.IsButtonOfType(BS_GROUPBOX)) {
        return new QGroupBox(text, &dialog);
    }
    if (control.IsButtonOfType(BS_AUTOCHECKBOX)) {
        auto* box = new QCheckBox(text, &dialog);
        box->setLayoutDirection(leftText ? Qt::RightToLeft : Qt::LeftToRight);
        return box;
    }
    if (control.IsButtonOfType(BS_AUTORADIOBUTTON)) {
        auto* radio = new QRadioButton(text, &dialog);
        // The dialog manager checks and unchecks the radio buttons of a group.
        radio->setAutoExclusive(false);
        radio->setLayoutDirection(leftText ? Qt::RightToLeft : Qt::LeftToRight);
        return radio;
    }
    auto* button = new QPushButton(text, &dialog);
    // Without this Qt would make whichever push button has the focus the default on Enter; here
    // only the template's BS_DEFPUSHBUTTON is.
    button->setAutoDefault(false);
    button->setDefault(control.IsButtonOfType(BS_DEFPUSHBUTTON));
    return button;
}

QWidget* CreateStatic(const DialogControl& control, QWidget& dialog, const QIcon& icon) {
    auto* label = new QLabel(&dialog);
    // An icon static ignores its text and shows `icon` at 32 by 32 pixels at a device pixel ratio
    // of 1.
    if ((control.style & SS_TYPEMASK) == SS_ICON) {
        label->setPixmap(icon.pixmap(QSize(kIconPixels, kIconPixels), 1.0));
        return label;
    }
    // Plain text, so a '<' in the template is shown as it is and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(FromAnsi(control.text));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The room a control's widget has for its text.
QRect TextRoom(const QWidget& widget) {
    const QStyle* style = widget.style();
    // For a check box or radio button the indicator and its gap to the text come off the width: a
    // 100-pixel box with a 13-pixel indicator and 4 pixels of spacing leaves 83.
    if (qobject_cast<const QCheckBox*>(&widget) != nullptr ||
        qobject_cast<const QRadioButton*>(&widget) != nullptr) {
        const bool check = qobject_cast<const QCheckBox*>(&widget) != nullptr;
        const int indicator = style->pixelMetric(check ? QStyle::PM_IndicatorWidth
                                                       : QStyle::PM_ExclusiveIndicatorWidth,
                                                 nullptr, &widget) +
                              style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing
                                                       : QStyle::PM_RadioButtonLabelSpacing,
                                                 nullptr, &widget);
        return QRect(0, 0, widget.width() - indicator, widget.height());
    }
    if (qobject_cast<const QPushButton*>(&widget) != nullptr) {
        // A push button loses its margin from the width; any other widget keeps its whole
        // rectangle.
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget);
        return QRect(0, 0, widget.width() - margin, widget.height());
    }
    return widget.rect();
}

// A text that the dialog font does not fit into its control (the font's
// letters are wider than Windows' bitmap font of the same average width) is
// drawn a pixel smaller, and again, so that none is cut.
void FitText(QWidget& widget, const QString& text, bool wraps) {
    constexpr int kSmallestPixels = 8;
    const QRect room = TextRoom(widget);
    QFont font = widget.font();
    // Each pixel size is tried from the font's own down: starting at 11 it measures at 11, 10 and
    // 9, and if 9 still does not fit it ends at 8 unmeasured, since the loop stops at
    // kSmallestPixels.
    for (int pixels = font.pixelSize(); pixels > kSmallestPixels; --pixels) {
        const QRect needed = QFontMetrics(font).boundingRect(
            room, Qt::AlignLeft | Qt::AlignTop | (wraps ? Qt::TextWordWrap : 0), text);
        if (needed.width() <= room.width() && needed.height() <= room.height()) {
            break;
        }
        font.setPixelSize(pixels - 1);
    }
    if (font != widget.font()) {
        widget.setFont(font);
    }
}

}  // namespace

QWidget* CreateControlWidget(const DialogControl& control, std::uint32_t exStyle, QWidget& dialog,
                             const QIcon& icon) {
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::Edit:
            widget = CreateEdit(control, exStyle, dialog);
            break;
        case ControlKind::Button:
            widget = CreateButton(control, dialog);
            break;
        case ControlKind::Static:
            widget = CreateStatic(control, dialog, icon);
            break;
    }
    const Rect& r = control.rect;
    // An icon keeps its fixed 32-pixel square at the rectangle's top left, whatever size the
    // template gives.
    if (control.kind == ControlKind::Static && (control.style & SS_TYPEMASK) == SS_ICON) {
        widget->setGeometry(r.left, r.top, kIconPixels, kIconPixels);
    } else {
        widget->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
    widget->setEnabled(control.enabled);
    // Edits, empty texts and fonts sized in points (whose pixelSize() is -1) are not fitted; only
    // a static's text is measured with word wrap.
    if (control.kind != ControlKind::Edit && !control.text.empty() &&
        widget->font().pixelSize() > 0) {
        FitText(*widget, FromAnsi(control.text), control.kind == ControlKind::Static);
    }
    return widget;
}

// The widget types are tried from edits to labels; a widget of any other type has no text and
// gives an empty string.
QString ControlText(const QWidget& widget) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        return edit->text();
    }
    if (const auto* edit = qobject_cast<const QTextEdit*>(&widget)) {
        return edit->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        return group->title();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    return {};
}

void SetControlText(QWidget& widget, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        edit->setText(text);
    } else if (auto* box = qobject_cast<QTextEdit*>(&widget)) {
        QString lines = text;
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // The document is replaced only when the text differs, so setting the same text again
        // neither resets the box nor emits textChanged.
        if (box->toPlainText() != lines) {
            box->setPlainText(lines);
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
        group->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        label->setText(text);
    }
}

void ShowCheck(QWidget& widget, int check) {
    auto* button = qobject_cast<QAbstractButton*>(&widget);
    if (button != nullptr && button->isCheckable()) {
        // Signals are held while the check changes, so showing the dialog manager's state is not
        // heard back as the user toggling the button.
        const QSignalBlocker quiet(button);
        // Any value but BST_CHECKED shows the button unchecked; a push button is not checkable and
        // is left as it is.
        button->setChecked(check == BST_CHECKED);
    }
}

bool IsClickable(const QWidget& widget) {
    // Push buttons, check boxes and radio buttons are QAbstractButtons; a group box or a label is
    // not.
    return qobject_cast<const QAbstractButton*>(&widget) != nullptr;
}

}  // namespace quotamin
