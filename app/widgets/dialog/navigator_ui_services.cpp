/*
 * Turns requests for messages and choices into dialogs on the root navigator and hands back what
 * the user picked. The show methods pass a factory to showCommonDialog, the build methods make the
 * frame, and each closing button pops the route with the value the waiting coroutine returns.
 * Frame callbacks and popping to the first page use the same navigator, and both cope with its
 * absence.
 */
#include "widgets/dialog/navigator_ui_services.h"

#include <QLabel>
#include <QVBoxLayout>

#include "common/scheduler.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/dialog/styled_text_view.h"
#include "widgets/material/material_button.h"
#include "widgets/motion/frame_clock.h"

namespace ostrune {

namespace {

constexpr int kMessageWidth = 300;
constexpr int kMessageMaxHeight = 200;

// An empty text counts as not given, so a request that leaves its title or button texts empty gets
// the localized ones.
QString orDefault(const QString& text, const QString& fallback) {
    return text.isEmpty() ? fallback : text;
}

// A text button that closes its dialog with value.
QWidget* closingButton(const QString& text, std::any value) {
    auto* button = new TextButton(text);
    // The value is copied into the handler, and the route is looked up from the button at the time
    // of the click, when it already sits inside the dialog. The type held by value matters: a bool
    // for messages, an int for options, matching the type each dialog is shown with.
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, value] { Navigator::popRouteOf(button, value); });
    return button;
}

// The label and subtitle pairs of an option dialog. The constructor only lays them out; fonts and
// colours are set in event(), because they come from the theme found through the widget's place in
// the window.
class DialogRows final : public QWidget {
public:
    explicit DialogRows(const QList<DialogRow>& rows) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        for (const DialogRow& row : rows) {
            auto* label = new QLabel(row.label);
            auto* subtitle = new QLabel(row.subtitle);
            for (QLabel* text : {label, subtitle}) {
                // Plain text keeps markup in a row from being interpreted; the characters show as
                // they are.
                text->setTextFormat(Qt::PlainText);
                text->setWordWrap(true);
                text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            }
            _labels.append(std::make_pair(label, subtitle));
            auto* pair = new QVBoxLayout;
            pair->setSpacing(2);
            pair->addWidget(label);
            if (!row.subtitle.isEmpty())
                pair->addWidget(subtitle);
            column->addLayout(pair);
        }
    }

protected:
    bool event(QEvent* event) override {
        // Again when shown: a layout may have polished the rows before they joined the window.
        if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
            const AppTheme& theme = AppTheme::of(this);
            for (const auto& [label, subtitle] : _labels) {
                style(label, theme.textTheme.bodyLarge,
                      theme.colorScheme.color(&ColorRoles::onSurface));
                style(subtitle, theme.textTheme.bodyMedium,
                      theme.colorScheme.color(&ColorRoles::onSurfaceVariant));
            }
        }
        // The base class still has to see the event, since styling is done in addition to the
        // normal handling.
        return QWidget::event(event);
    }

private:
    static void style(QLabel* label, const TextStyle& style, const QColor& colour) {
        label->setFont(style.toFont());
        // Starts from the label's own palette so that its other colour roles stay as they were.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }

    QList<std::pair<QLabel*, QLabel*>> _labels;
};

}  // namespace

QWidget* NavigatorUiServices::buildMessageDialog(const MessageRequest& request) const {
    const AppLocalizations texts;
    QList<QWidget*> actions;
    if (request.cancelable)
        actions.append(closingButton(orDefault(request.cancelText, texts.cancel()), false));
    actions.append(closingButton(orDefault(request.confirmText, texts.confirm()), true));
    auto* body = new StyledTextView(request.message, kMessageWidth, kMessageMaxHeight);
    return new CommonDialog(_container, orDefault(request.title, texts.tip()), body, actions);
}

QWidget* NavigatorUiServices::buildDialog(const DialogRequest& request) const {
    QList<QWidget*> actions;
    // Each button carries its position in the request: with three actions the results are 0, 1 and
    // 2.
    for (int i = 0; i < request.actions.size(); ++i)
        actions.append(closingButton(request.actions[i], i));
    QWidget* body = nullptr;
    if (const auto* text = std::get_if<StyledText>(&request.body)) {
        body = new StyledTextView(*text, kMessageWidth, kMessageMaxHeight);
    } else {
        body = new DialogRows(std::get<QList<DialogRow>>(request.body));
    }
    return new CommonDialog(_container, request.title, body, actions);
}

QCoro::Task<std::optional<bool>> NavigatorUiServices::showMessage(MessageRequest request) {
    // The factory holds its own copy of the request but only a pointer to this object, which must
    // therefore still exist when the content is built.
    auto result = showCommonDialog<bool>([this, request] { return buildMessageDialog(request); });
    co_return co_await std::move(result);
}

QCoro::Task<std::optional<int>> NavigatorUiServices::showDialog(DialogRequest request) {
    const bool dismissible = request.dismissible;
    const bool filter = request.filter;
    auto result = showCommonDialog<int>([this, request] { return buildDialog(request); },
                                        dismissible, filter);
    co_return co_await std::move(result);
}

void NavigatorUiServices::afterNextFrame(std::function<void()> fn) {
    // The callback is moved into exactly one of the two queues; the return keeps the moved-from
    // function from being scheduled a second time.
    if (Navigator* root = Navigator::applicationRoot()) {
        FrameClock::of(root)->addPostFrameCallback(std::move(fn));
        return;
    }
    // No window yet: a frame's time from now.
    scheduler().schedule(FrameClock::kFrameInterval, std::move(fn));
}

bool NavigatorUiServices::hasNavigator() const {
    return Navigator::applicationRoot() != nullptr;
}

void NavigatorUiServices::popToFirstRoute() {
    // Without a navigator there are no routes to pop, so the call does nothing.
    if (Navigator* root = Navigator::applicationRoot())
        root->popUntilFirst();
}

}  // namespace ostrune
