#pragma once

// The pieces the custom rule editor is made of: its pages, the value texts and trailing parts
// of its rows, and the picker pages.

#include <QLabel>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace ostrune {

class AdaptiveSheetScaffold;
class NestedEditorSheet;

inline constexpr double kRuleFormMaxShare = 0.6;
inline constexpr double kRulePickerShare = 0.7;

// The height of the application's view, or the window's before it is known.
double ruleEditorViewHeight(const QWidget* widget);

// A page of the editor sheet: the scaffold, and the height a bottom sheet gives it.
class RuleEditorPage final : public QWidget {
    Q_OBJECT
public:
    RuleEditorPage(const QString& name, std::function<int(const RuleEditorPage*)> preferredHeight);
    void setScaffold(AdaptiveSheetScaffold* scaffold);
    QSize sizeHint() const override;

private:
    QVBoxLayout* _layout;
    std::function<int(const RuleEditorPage*)> _preferredHeight;
};

// One line of text cut with an ellipsis, the whole text as tooltip while cut. Value texts are
// body-large in on-surface-variant, errors in the error colour; plain texts keep the row's own
// font and colour.
class RuleElidedText final : public QLabel {
    Q_OBJECT
public:
    enum class Tone { plain, value, error };

    RuleElidedText(const QString& text, Tone tone, Qt::Alignment alignment);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    Tone _tone;
    Qt::Alignment _alignment;
};

// The trailing part of a form row: as high as a body-large line plus 24, right-aligned.
QWidget* ruleTrailingBox(const QList<QWidget*>& parts);
// The forward arrow of 16, on-surface at 60 % or the error colour.
QWidget* ruleArrow(bool error);
QWidget* ruleFormRow(const QString& name, const QString& label, QWidget* trailing,
                     std::function<void()> onPressed, bool danger = false);
// A switch row: the row and the switch (named name + "Switch") both run apply, while owner lives.
QWidget* ruleFlagRow(QObject* owner, const QString& name, const QString& label, bool on,
                     std::function<void()> apply);
// A scrolling column with the sheet's insets: 16 at the sides, topInset above, 20 below.
QScrollArea* ruleSheetList(QWidget* column, int topInset);
// 68 in a bottom sheet, 10 otherwise.
int ruleSheetTopInset(const QWidget* widget);

struct RulePickerRow {
    QString value;
    QString title;
    QString subtitle;
};

struct RulePickerSection {
    // None: rows without a header.
    std::optional<QString> header;
    QList<RulePickerRow> rows;
};

// A picker: its sections (a header stays over an empty one), the current value selected with a
// check; a tap closes the page with the row's value. An empty picker shows its empty view when
// it has one.
QWidget* rulePickerPage(NestedEditorSheet* sheet, const QString& name, const QString& title,
                        const QList<RulePickerSection>& sections, const QString& current,
                        std::function<QWidget*()> emptyView);

}  // namespace ostrune
