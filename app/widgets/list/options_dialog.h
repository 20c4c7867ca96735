#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "actions/global_state.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/dialog_choice.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/list/list_item.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

namespace detail {
// Scrolls the dialog's content, without animation, so that row is at the top as far as it can.
void scrollRowToTop(CommonDialog* frame, QWidget* row);
}  // namespace detail

// Picks one of the options with radio rows. It closes with the option tapped (a
// std::optional<T>, none for the absent option), with none when the selected radio is toggled
// off, and without a value when dismissed. After its first frame the current option's row is
// scrolled to the top.
template <typename T>
class OptionsDialog final : public QWidget {
public:
    using TextBuilder = std::function<QString(const std::optional<T>&)>;

    OptionsDialog(QString title, QList<std::optional<T>> options, std::optional<T> value,
                  TextBuilder textBuilder, QWidget* parent = nullptr)
        : QWidget(parent), _group(std::make_unique<RadioGroup<std::optional<T>>>()) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        RadioGroupScope<std::optional<T>>::provide(content, _group.get());
        _group->setValue(value);
        _group->setOnChanged([this](std::optional<std::optional<T>> next) {
            close(next ? std::any(*next) : std::any(std::optional<T>()));
        });
        ListItem* current = nullptr;
        for (const std::optional<T>& option : options) {
            auto* title = new QLabel(textBuilder ? textBuilder(option) : QString());
            title->setTextFormat(Qt::PlainText);
            auto* row = new ListItem(
                ListItemProps{.title = title,
                              .contentPadding = QMargins(12, 0, 16, 0),
                              .horizontalTitleGap = 8,
                              .minVerticalPadding = 12},
                RadioDelegate<std::optional<T>>{
                    .value = option, .onTap = [this, option] { close(std::any(option)); }});
            column->addWidget(row);
            _rows.append(row);
            if (option == value)
                current = row;
        }
        _frame =
            new CommonDialog(globalState().container(), title, content, {}, QMargins(8, 16, 8, 16));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_frame);
        _current = current;
    }

    CommonDialog* frame() const { return _frame; }
    const QList<ListItem*>& rows() const { return _rows; }
    const RadioGroup<std::optional<T>>& group() const { return *_group; }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (!_current || std::exchange(_scrollScheduled, true))
            return;
        // On the clock of the window it is shown in, once laid out there.
        QPointer<CommonDialog> frame(_frame);
        QPointer<QWidget> row(_current);
        FrameClock::of(this)->addPostFrameCallback([frame, row] {
            if (frame && row)
                detail::scrollRowToTop(frame, row);
        });
    }

private:
    void close(std::any value) { Navigator::popRouteOf(this, std::move(value)); }

    std::unique_ptr<RadioGroup<std::optional<T>>> _group;
    QList<ListItem*> _rows;
    CommonDialog* _frame = nullptr;
    QPointer<QWidget> _current;
    bool _scrollScheduled = false;
};

// Shows an OptionsDialog on the application's navigator.
template <typename T>
QCoro::Task<DialogChoice<T>> showOptionsDialog(
    QString title, QList<std::optional<T>> options, std::optional<T> value,
    std::function<QString(const std::optional<T>&)> textBuilder) {
    auto shown = showCommonDialog<std::optional<T>>(
        [=] { return new OptionsDialog<T>(title, options, value, textBuilder); });
    const std::optional<std::optional<T>> result = co_await std::move(shown);
    co_return DialogChoice<T>{.dismissed = !result.has_value(),
                              .value = result ? *result : std::nullopt};
}

}  // namespace ostrune
