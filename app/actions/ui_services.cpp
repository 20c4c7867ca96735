/*
 * Holds one process-wide pointer to the interface services, without owning it, and hands it out
 * directly or through a provider whose builder throws while none is installed.
 */
#include "actions/ui_services.h"

#include <stdexcept>

namespace ostrune {

namespace {
UiServices* installedUiServices = nullptr;
}  // namespace

QString plainTextOf(const StyledText& text) {
    QString out;
    // No separator is added, so pieces bring their own spaces.
    for (const StyledPiece& piece : text)
        out += piece.text;
    return out;
}

UiServices& uiServices() {
    if (!installedUiServices)
        throw std::logic_error("The interface services are used before start-up installed them");
    return *installedUiServices;
}

void setUiServices(UiServices* services) {
    installedUiServices = services;
}

const rx::Provider<UiServices*> uiServicesProvider{
    "uiServicesProvider", [](rx::Ref&) { return &uiServices(); }, {rx::keepAlive}};

}  // namespace ostrune
