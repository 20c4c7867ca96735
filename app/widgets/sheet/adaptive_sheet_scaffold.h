#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "enum/enum.h"
#include "models/icon_button_data.h"
#include "widgets/material/app_bar.h"

class QAbstractScrollArea;
class QVBoxLayout;

namespace ostrune {

class CommonScaffoldState;

// The frame of secondary content, shaped by the surface it is shown on: a page or a side sheet
// get a bar with a centred title over the body; a bottom sheet gets a drag handle and a lower
// bar, optionally floating over the body on a blurred backdrop once the body has scrolled.
// A close button closes the whole sheet; a sub-page inside a sheet gets a back arrow instead.
class AdaptiveSheetScaffold final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBottomSheetBarHeight = 48;
    static constexpr int kCornerRadius = 28;
    static constexpr double kScrolledOffset = 6;
    static constexpr double kBackdropSigma = 12;
    static constexpr QSize kDragHandle{28, 4};
    static constexpr int kDragHandleTop = 6;

    AdaptiveSheetScaffold(QWidget* body, QString title, bool floatingHeader,
                          QList<IconButtonData> actions, std::function<void()> onBack = {},
                          QWidget* parent = nullptr);

    // A new back callback makes the frame anew.
    void setOnBack(std::function<void()> onBack);
    // Builds for the surface it is on now; done by itself when first shown.
    void ensureBuilt();

    SheetType sheetType() const { return _type; }
    // Shown at the root of its sheet: closing means closing the whole sheet.
    bool isRoot() const { return _isRoot; }
    bool isScrolled() const { return _scrolled; }
    QColor surfaceColor() const;
    AppBar* headerBar() const { return _bar; }
    QWidget* header() const { return _header; }
    // The colour the floating header is filled with now.
    QColor headerFillColor() const;
    QWidget* body() const { return _body; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Header;
    friend class Header;

    void build();
    QWidget* makeButton(const IconButtonData& data) const;
    void setScrolled(bool scrolled);
    void watchScrollAreas();
    void updateBackdrop();
    void placeFloatingHeader();

    QPointer<QWidget> _body;
    QString _title;
    bool _floatingHeader;
    QList<IconButtonData> _actions;
    std::function<void()> _onBack;

    SheetType _type = SheetType::page;
    bool _isRoot = false;
    bool _built = false;
    bool _scrolled = false;
    bool _followsProvider = false;
    QVBoxLayout* _column;
    QPointer<QWidget> _content;
    QPointer<AppBar> _bar;
    QPointer<QWidget> _header;
    QPointer<QWidget> _stack;
    QImage _backdrop;
    QList<QPointer<QAbstractScrollArea>> _watched;
};

}  // namespace ostrune
