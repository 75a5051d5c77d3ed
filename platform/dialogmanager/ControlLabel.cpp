/*
 * Works out screen-reader names from the controls' texts and places. WithoutAccessKeyMarks cleans
 * a text, LabelOf finds an edit box's label by its rectangle, and AccessibleName chooses between
 * them.
 */
#include "platform/dialogmanager/ControlLabel.h"

#include "platform/Styles.h"

namespace quotamin {

namespace {

bool IsTextStatic(const DialogControl& control) {
    return control.kind == ControlKind::Static && (control.style & SS_TYPEMASK) != SS_ICON &&
           !control.text.empty();
}

// Two rectangles are on one line when their vertical spans overlap; spans that only touch
// (a.bottom == b.top) do not.
bool SameLine(const Rect& a, const Rect& b) {
    return a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

std::string WithoutAccessKeyMarks(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An '&' is skipped and the next character kept as it is, so "&&" gives one '&'; a
        // trailing '&' is kept.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        plain.push_back(text[i]);
    }
    // Blanks that widen a button ("    Close    ") are no part of its name.
    const std::size_t first = plain.find_first_not_of(' ');
    return first == std::string::npos
               ? std::string()
               : plain.substr(first, plain.find_last_not_of(' ') - first + 1);
}

std::optional<std::size_t> LabelOf(const std::vector<DialogControl>& controls, std::size_t index) {
    const DialogControl& edit = controls.at(index);
    std::optional<std::size_t> beside;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const DialogControl& label = controls[i];
        // Among text statics wholly to the left on the same line, the one with the largest right
        // edge, the closest, wins; on a tie the earlier one stays.
        if (IsTextStatic(label) && SameLine(label.rect, edit.rect) &&
            label.rect.right <= edit.rect.left &&
            (!beside || label.rect.right > controls[*beside].rect.right)) {
            beside = i;
        }
    }
    if (beside) {
        return beside;
    }
    // Counts down from index - 1 to 0 without wrapping below zero, so the nearest text static
    // before the edit box wins.
    for (std::size_t i = index; i-- > 0;) {
        if (IsTextStatic(controls[i])) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> AccessibleName(const std::vector<DialogControl>& controls,
                                          std::size_t index) {
    const DialogControl& control = controls.at(index);
    if (control.kind != ControlKind::Edit) {
        return WithoutAccessKeyMarks(control.text);
    }
    if (const std::optional<std::size_t> label = LabelOf(controls, index)) {
        return WithoutAccessKeyMarks(controls[*label].text);
    }
    // A labelled password box takes its label's text; only an unlabelled one gets "Password".
    if ((control.style & ES_PASSWORD) != 0) {
        return "Password";
    }
    return std::nullopt;
}

}  // namespace quotamin
