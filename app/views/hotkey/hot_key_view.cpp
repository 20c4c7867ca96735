/*
 * Builds the hotkey page as one row for each value of HotAction, bound to a provider that joins
 * the action's binding with a flag for its refusal. When either half changes, the row's builder
 * makes a new ListItem from the state it is handed. A tap opens the recorder with the binding
 * captured at that build. The page keeps no copy of the bindings, so a newly stored combination
 * reaches the row through the provider.
 */
#include "views/hotkey/hot_key_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "providers/manager_inputs.h"
#include "providers/runtime.h"
#include "rx/provider.h"
#include "theme/app_theme.h"
#include "views/common/setting_rows.h"
#include "views/hotkey/hot_key_recorder.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/list/sections.h"
#include "widgets/scaffold/base_scaffold.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

namespace {

// A subtitle in the theme's primary colour.
class PrimaryText final : public QLabel {
public:
    explicit PrimaryText(const QString& text) : QLabel(text) { setTextFormat(Qt::PlainText); }

protected:
    // The label is made without a parent, so font and colour wait until it is shown, when it has
    // its place in the window and AppTheme::of can be asked for it.
    void showEvent(QShowEvent* event) override {
        QLabel::showEvent(event);
        const AppTheme& theme = AppTheme::of(this);
        setFont(theme.textTheme.bodyMedium.toFont());
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, QColor::fromRgba(theme.colorScheme.roles.primary));
        setPalette(colours);
    }
};

// The tile gives a bare label its own subtitle colour; held in a box, the label keeps ours.
QWidget* primarySubtitle(const QString& text) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PrimaryText(text));
    return box;
}

// The binding is taken by value: a coroutine keeps its own copy of such a parameter, while a
// reference could dangle once the caller has moved on.
QCoro::Task<> openRecorder(HotKeyAction binding) {
    auto shown = showCommonDialog<Unit>([binding] { return new HotKeyRecorder(binding); });
    co_await std::move(shown);
}

// The binding, and whether the system refused it at the last registration.
struct HotKeyRowState {
    HotKeyAction binding;
    bool refused = false;
    bool operator==(const HotKeyRowState&) const = default;
};

const rx::ProviderFamily<HotAction, HotKeyRowState> hotKeyRowProvider{
    "hotKeyRowProvider", [](rx::Ref& ref, const HotAction& action) {
        // The second watch selects only whether this action is in the list. If the refusals go
        // from {A} to {A, B}, the selected value changes for B's row alone.
        return HotKeyRowState{
            ref.watch(getHotKeyActionProvider(action)),
            ref.watch(hotKeyRefusalsProvider.select(
                [action](const QList<HotAction>& refused) { return refused.contains(action); }))};
    }};

SettingRow* actionRow(HotAction action) {
    auto* row = new SettingRow(QStringLiteral("HotKeyItem_") + enumName(action));
    row->bind(hotKeyRowProvider(action), [action](const HotKeyRowState& shown) {
        const AppLocalizations texts;
        QString subtitle = shown.binding.key ? hotKeyText(shown.binding) : texts.noHotKey();
        // An action without a key shows just the no-key text, even if it is still listed as
        // refused.
        if (shown.binding.key && shown.refused)
            subtitle += QStringLiteral("  ·  ") + texts.hotkeyNotRegistered();
        ListItemProps props{.title = rowText(texts.byKey(textKey(action))),
                            .subtitle = primarySubtitle(subtitle)};
        // Copied out of the state because the tap comes later, when the reference passed to this
        // builder may no longer be valid.
        const HotKeyAction binding = shown.binding;
        props.onTap = [binding] {
            detach(openRecorder(binding), QStringLiteral("hotkey recorder"));
        };
        return new ListItem(props);
    });
    return row;
}

}  // namespace

HotKeyView::HotKeyView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HotKeyView"));
    QList<QWidget*> rows;
    for (HotAction action : enumValues<HotAction>())
        rows.append(actionRow(action));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BaseScaffold{.title = textOf(&AppLocalizations::hotkeyManagement),
                                   .body = settingsListView(rows)}
                          .build());
}

}  // namespace ostrune
