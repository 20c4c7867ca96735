#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "theme/color/color_roles.h"

class QLabel;
class QLineEdit;

namespace ostrune {

class EditorFindController;
class IconButton;

// A 28 × 28 switch with a short label, filled while on.
class FindToggle final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 28;

    FindToggle(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The bar under the editor while find is open: the input with its case and expression
// switches, the result, and the buttons to the previous and next match and to close. One row in
// the wide views, two in the mobile view.
class FindPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideHeight = 60;
    static constexpr int kMobileHeight = 112;
    static constexpr int kInputMaxWidth = 360;

    FindPanel(EditorFindController* controller, bool mobile, QWidget* parent = nullptr);

    void setMobile(bool mobile);
    bool isMobile() const { return _mobile; }
    // 0 while find is closed.
    int preferredHeight() const;

    // The parts, for the tests and the screenshots.
    QLineEdit* input() const { return _input; }
    FindToggle* caseToggle() const { return _case; }
    FindToggle* regexToggle() const { return _regex; }
    QLabel* resultLabel() const { return _result; }
    IconButton* previousButton() const { return _previous; }
    IconButton* nextButton() const { return _next; }
    IconButton* closeButton() const { return _close; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();
    void applyColours();
    void updateResult();
    void updateOpen(bool open);

    EditorFindController* _controller;
    bool _mobile;
    QWidget* _inputBox;
    QLineEdit* _input;
    FindToggle* _case;
    FindToggle* _regex;
    QLabel* _result;
    IconButton* _previous;
    IconButton* _next;
    IconButton* _close;
    ColorRoles _appliedRoles;
};

}  // namespace ostrune
