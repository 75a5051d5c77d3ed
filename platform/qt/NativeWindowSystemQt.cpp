// The Linux desktop's window system is the Qt one.

#include "platform/NativeWindowSystem.h"
#include "platform/qt/WindowSystemQt.h"

namespace quotamin {

std::unique_ptr<WindowSystem> MakeNativeWindowSystem(const ResourceTable& resources) {
    return std::make_unique<QtWindowSystem>(resources);
}

}  // namespace quotamin
