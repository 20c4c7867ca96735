#pragma once

// The shape of every settings row: a small widget over one ListItem that watches one selection
// of one settings provider, builds its tile again only when that value changes, and writes back
// a copy of the record in which only its field differs. It keeps no page state, so the same row
// stands on any page or sheet.

#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "rx/notifier.h"
#include "widgets/list/list_item.h"

class QLabel;

namespace ostrune {

class LazyListView;
class MaterialIcon;

class SettingRow : public QWidget {
    Q_OBJECT
public:
    // name: the row's class name, kept as its object name.
    explicit SettingRow(const QString& name, QWidget* parent = nullptr);

    // The tile as built for the current value.
    ListItem* item() const { return _item; }

    // Builds the tile from the selection's value now and again whenever it changes.
    template <typename L, typename B>
    void bind(const L& selection, B build) {
        rx::watch(this, globalState().container(), selection,
                  [this, build](const typename L::Value& value) {
                      _rebuild = [this, build, value] { setItem(build(value)); };
                      _rebuild();
                  });
    }

    // The row is its tile: no layout of its own between the list and the tile.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setItem(ListItem* item);

    ListItem* _item = nullptr;
    // Builds the tile again with the current texts.
    std::function<void()> _rebuild;
};

// Writes one change of the record behind provider: change edits a copy, the notifier keeps it
// only when it differs.
template <typename N, typename F>
void updateSetting(const rx::NotifierProvider<N>& provider, F&& change) {
    globalState().container().read(provider.notifier())->update([&](auto value) {
        change(value);
        return value;
    });
}

// The texts of a row, read each time its tile is built so that they follow the language.
struct RowTexts {
    QString icon;
    std::function<QString()> title;
    std::function<QString()> subtitle;
};

ListItemProps rowProps(const RowTexts& texts);

// A switch row over one flag of the record behind provider: get reads it, set writes it into a
// copy.
template <typename N, typename Get, typename Set>
SettingRow* switchRow(const QString& name, RowTexts texts, const rx::NotifierProvider<N>& provider,
                      Get get, Set set) {
    auto* row = new SettingRow(name);
    const rx::NotifierProvider<N>* source = &provider;
    row->bind(provider.select(get), [texts, source, set](bool value) {
        return new ListItem(
            rowProps(texts),
            SwitchDelegate{.value = value, .onChanged = [source, set](bool next) {
                               updateSetting(*source, [&](auto& record) { set(record, next); });
                           }});
    });
    return row;
}

using TextOf = QString (AppLocalizations::*)() const;

// The text of the current language.
inline QString textOf(TextOf text) {
    const AppLocalizations texts;
    return (texts.*text)();
}

// The text looked up each time it is asked for.
inline std::function<QString()> keyText(TextOf text) {
    return [text] { return textOf(text); };
}

// A text that reads the same in every language.
inline std::function<QString()> fixedText(const QString& text) {
    return [text] { return text; };
}

// generateListView over the items, rows at their own heights; extra: room to scroll past the
// last row.
LazyListView* settingsListView(QList<QWidget*> items, int extra = 0);

// A plain-text label for a row's title or subtitle.
QLabel* rowText(const QString& text);
// A row's leading icon.
MaterialIcon* rowIcon(const QString& name);

}  // namespace ostrune
