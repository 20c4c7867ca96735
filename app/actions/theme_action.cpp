/*
 * Both updates fetch their notifier at once but write to it only in a callback after the next
 * frame, if it is still mounted.
 */
#include "actions/theme_action.h"

#include "actions/ui_services.h"
#include "providers/runtime.h"

namespace ostrune {

void ThemeAction::updateBrightness() {
    const rx::Ref r = ref();
    UiServices* ui = r.read(uiServicesProvider);
    const std::shared_ptr<SystemBrightness> brightness =
        r.read(systemBrightnessProvider.notifier());
    // The captured shared pointer keeps the notifier object alive until the callback runs, so
    // mounted() is valid to ask.
    ui->afterNextFrame([ui, brightness] {
        if (brightness->mounted())
            brightness->set(ui->platformBrightness());
    });
}

void ThemeAction::updateViewSize(QSizeF size) {
    const rx::Ref r = ref();
    const std::shared_ptr<ViewSize> viewSize = r.read(viewSizeProvider.notifier());
    r.read(uiServicesProvider)->afterNextFrame([viewSize, size] {
        if (viewSize->mounted())
            viewSize->set(size);
    });
}

}  // namespace ostrune
