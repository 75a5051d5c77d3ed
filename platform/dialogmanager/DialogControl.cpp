/*
 * Turns a dialog template into the dialog manager's control records and answers questions about a
 * button's type.
 */
#include "platform/dialogmanager/DialogControl.h"

#include "platform/Styles.h"

namespace quotamin {

bool DialogControl::IsButtonOfType(std::uint32_t type) const {
    // Compares the whole BS_TYPEMASK field, since button types are values in it and not single
    // bits; a control that is not a button never matches.
    return kind == ControlKind::Button && (style & BS_TYPEMASK) == type;
}

bool DialogControl::IsPushButton() const {
    return IsButtonOfType(BS_PUSHBUTTON) || IsButtonOfType(BS_DEFPUSHBUTTON);
}

std::vector<DialogControl> CreateControls(const DialogTemplate& dialog, DialogBaseUnits base) {
    std::vector<DialogControl> controls;
    controls.reserve(dialog.controls.size());
    for (const ControlTemplate& item : dialog.controls) {
        DialogControl control;
        control.id = item.id;
        control.kind = item.kind;
        control.style = item.style;
        control.text = item.text;
        control.iconResource = item.iconResource;
        // Only enabled is read from the style; check and visible keep their defaults.
        control.enabled = (item.style & WS_DISABLED) == 0;
        control.rect = ControlRect(item, base);
        controls.push_back(std::move(control));
    }
    return controls;
}

}  // namespace quotamin
