#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "common/utils.h"
#include "models/navigation_item.h"

class QVBoxLayout;

namespace ostrune {

// The text of a language: its tag ("zh_CN") looked up as a key.
QString getLocaleString(const std::optional<LocaleTag>& locale);

// The entry to every settings screen and to the pages the navigation keeps out of view.
class ToolsView final : public QWidget {
    Q_OBJECT
public:
    explicit ToolsView(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The Settings and Other sections, built again when the language or developer mode changes.
    void buildSections(bool developerMode);
    void buildMore(const QList<NavigationItem>& items);

    QWidget* _more;
    QWidget* _sections;
    bool _developerMode = false;
    QList<NavigationItem> _moreItems;
};

}  // namespace ostrune
