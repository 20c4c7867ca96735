#pragma once

// The sheet the custom record editors open in: a navigator of its own whose pages slide over
// one another, the edited record in a child container that ends with the sheet, and the leave
// handling that asks before dropping changes.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/async.h"
#include "enum/enum.h"
#include "rx/container.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_route.h"

namespace ostrune {

class CommonPopScope;

namespace rx {
class Container;
}

struct NestedEditorSheetProps {
    // The editor's child container, where the edited record lives.
    std::shared_ptr<rx::Container> container;
    // The profile the editor works on.
    qint64 profileId = 0;
    // The first page, the form, given the sheet: the child container and the profile id are
    // found from it (ContainerScope, ProfileIdProvider).
    std::function<QWidget*(QWidget* sheet)> firstPage;
    // Taken once after the first frame: tells whether the record differs by value from what it
    // was then.
    std::function<std::function<bool()>()> watchChanges;
    // Stores the record; false when it was not stored (its message has been shown).
    std::function<QCoro::Task<bool>(QWidget* context)> save;
};

// watchChanges for the record that provider (a process-wide provider) holds in the editor's
// container: the record as it is then, compared by value with the record as it was taken.
template <class Provider>
std::function<std::function<bool()>()> watchRecordChanges(
    const std::shared_ptr<rx::Container>& container, const Provider& provider) {
    std::weak_ptr<rx::Container> weak = container;
    return [weak, &provider]() -> std::function<bool()> {
        auto kept = weak.lock();
        if (!kept)
            return {};
        auto origin = kept->read(provider);
        return [weak, &provider, origin] {
            auto now = weak.lock();
            return now && now->read(provider) != origin;
        };
    };
}

// A PageRoute on the nested sheets' transition and curve.
PageRoute* nestedSheetRoute(std::function<QWidget*()> builder);

class NestedEditorSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideSheetWidth = 400;
    static constexpr double kBottomSheetRadius = 28;

    explicit NestedEditorSheet(NestedEditorSheetProps props, QWidget* parent = nullptr);
    ~NestedEditorSheet() override;

    // Shows the sheet over the navigator of context: a bottom sheet in the narrow view, a side
    // sheet otherwise. Ends when the sheet has closed.
    static PopResult<Unit> show(QWidget* context, NestedEditorSheetProps props);
    // The sheet a widget inside it belongs to, or null.
    static NestedEditorSheet* of(const QWidget* widget);

    Navigator* navigator() const { return _navigator; }
    CommonPopScope* popScope() const { return _popScope; }
    rx::Container& container() const { return *_props.container; }
    SheetType sheetType() const;
    // The record differs from what it was after the first frame.
    bool hasChanges() const;

    // Pushes a page on the sheet's own navigator; its result is what it is popped with.
    template <typename T>
    PopResult<T> pushPage(std::function<QWidget*()> builder) {
        return _navigator->push<T>(nestedSheetRoute(std::move(builder)));
    }

    // Back: one page back while a picker is open, else leave.
    QCoro::Task<> _handlePop();
    // A tap outside: asks first while a picker is open, then leaves.
    QCoro::Task<> _handleClose();
    // Closes at once without changes; else asks whether to save. A dismissed question keeps
    // the sheet open.
    QCoro::Task<> _handleExit();
    // Closes the whole sheet, storing nothing.
    void closeSheet();

    QSize sizeHint() const override;

signals:
    // The sheet is about to be left: pages apply what they hold before the change check.
    void aboutToLeave();

public:
    // A bottom sheet takes the height its page on top asks for now.
    void relayoutSheet();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void start();

    NestedEditorSheetProps _props;
    CommonPopScope* _popScope;
    Navigator* _navigator;
    std::function<bool()> _changed;
    bool _started = false;
    bool _leaving = false;
};

}  // namespace ostrune
