#pragma once
// What an assistive technology (a screen reader, over the accessibility bus)
// is told of the program's windows. Each dialog and message box is a dialog,
// named by its title, rather than the bare client area that Qt makes of a
// plain top-level widget; a radio button is a radio button, though the dialog
// manager, not Qt, checks and unchecks its group (Qt names a button that is
// not exclusive of its own accord a check box). The other controls keep the
// roles Qt gives their widgets (push button, check box, text, password text,
// label, grouping).

#include "platform/WindowsHeaderOrder.h"

namespace quotamin {

// While it lives, the program's windows and radio buttons have these roles.
class AccessibleRoles {
  public:
    AccessibleRoles();
    ~AccessibleRoles();
    AccessibleRoles(const AccessibleRoles&) = delete;
    AccessibleRoles& operator=(const AccessibleRoles&) = delete;
};

}  // namespace quotamin
