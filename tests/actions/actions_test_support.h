#pragma once

// A container with the recording interface services, installed as GlobalState's container for
// as long as the harness lives.

#include <memory>
#include <vector>

#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "fake_ui_services.h"
#include "rx/rx.h"

namespace ostrune::test {

struct ActionsHarness {
    FakeUiServices ui;
    std::unique_ptr<rx::Container> container;

    explicit ActionsHarness(std::vector<rx::Override> overrides = {}) {
        remake(std::move(overrides));
    }
    ~ActionsHarness() { globalState().setContainer(nullptr); }

    // A fresh container with these overrides besides the interface services.
    void remake(std::vector<rx::Override> overrides) {
        globalState().setContainer(nullptr);
        container.reset();
        overrides.push_back(uiServicesProvider.overrideWithValue(&ui));
        container = std::make_unique<rx::Container>(std::move(overrides));
        globalState().setContainer(container.get());
        globalState().setPackageInfo(PackageInfo{QStringLiteral("1.2.3"), QStringLiteral("1")});
    }
};

}  // namespace ostrune::test
