/*
 * Applies clicks to buttons kept in template order. GroupOf finds the WS_GROUP span around a
 * control, and ClickButton uses it to clear the other auto radio buttons before checking the
 * clicked one.
 */
#include "platform/dialogmanager/ButtonClick.h"

#include "platform/Styles.h"

namespace quotamin {

ControlGroup GroupOf(const std::vector<DialogControl>& controls, std::size_t index) {
    ControlGroup group{index, index + 1};
    // Walks back to the control that opens the group. Index 0 opens one whether or not it has
    // WS_GROUP, and a control with WS_GROUP opens its own.
    while (group.first > 0 && (controls[group.first].style & WS_GROUP) == 0) {
        --group.first;
    }
    // Stops on the next WS_GROUP control or at the end: with WS_GROUP on controls 0 and 3 of five,
    // index 2 gives [0, 3).
    while (group.last < controls.size() && (controls[group.last].style & WS_GROUP) == 0) {
        ++group.last;
    }
    return group;
}

bool ClickButton(std::vector<DialogControl>& controls, std::size_t index) {
    DialogControl& clicked = controls.at(index);
    if (clicked.kind != ControlKind::Button || clicked.IsButtonOfType(BS_GROUPBOX)) {
        return false;
    }
    if (clicked.IsButtonOfType(BS_AUTOCHECKBOX)) {
        clicked.check = clicked.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (clicked.IsButtonOfType(BS_AUTORADIOBUTTON)) {
        const ControlGroup group = GroupOf(controls, index);
        // Unchecks every auto radio button of the group, the clicked one included, and leaves
        // other kinds of control in it alone.
        for (std::size_t i = group.first; i < group.last; ++i) {
            if (controls[i].IsButtonOfType(BS_AUTORADIOBUTTON)) {
                controls[i].check = BST_UNCHECKED;
            }
        }
        clicked.check = BST_CHECKED;
    }
    return true;
}

}  // namespace quotamin
