/*
 * Maps Enter and Escape to commands, searching the controls in template order. EnterCommand falls
 * from the focused push button to the default push button and then to IDOK.
 */
#include "platform/dialogmanager/DialogKeys.h"

#include "platform/Styles.h"

namespace quotamin {

namespace {

std::optional<std::size_t> ControlWithId(const std::vector<DialogControl>& controls, int id) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // The first control with the id wins, so a later control with the same id is never found.
        if (controls[i].id == id) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> DefaultPushButton(const std::vector<DialogControl>& controls) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // The first BS_DEFPUSHBUTTON in template order is the default, whether or not it is
        // enabled or visible.
        if (controls[i].IsButtonOfType(BS_DEFPUSHBUTTON)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<KeyCommand> EnterCommand(const std::vector<DialogControl>& controls,
                                       std::optional<std::size_t> focused) {
    if (focused && controls.at(*focused).IsPushButton()) {
        return KeyCommand{controls[*focused].id, focused};
    }
    if (const std::optional<std::size_t> button = DefaultPushButton(controls)) {
        // A disabled default button ends the choice here, so Enter never falls through to IDOK.
        if (!controls[*button].enabled) {
            return std::nullopt;
        }
        return KeyCommand{controls[*button].id, button};
    }
    // With no default push button, IDOK is sent even when no control has that id; the command's
    // control is then empty.
    return KeyCommand{IDOK, ControlWithId(controls, IDOK)};
}

KeyCommand CancelCommand(const std::vector<DialogControl>& controls) {
    return KeyCommand{IDCANCEL, ControlWithId(controls, IDCANCEL)};
}

}  // namespace quotamin
