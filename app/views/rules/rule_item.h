#pragma once

// The row of a routing rule in every rule list, and the monospaced text it is drawn with.

#include <QColor>
#include <QWidget>
#include <functional>

#include "models/rule.h"
#include "theme/text_theme.h"

class QAbstractButton;
class QHBoxLayout;

namespace ostrune {

class SelectedDecorationListItem;
class RuleInfoButton;
struct ColorRoles;

// Monospaced text in at most maxLines lines, cut with an ellipsis; the whole text is the tooltip
// only while it is cut. The colour is read when painting: a role of the theme around it, or the
// text colour its card hands down, at an opacity. Outside text is drawn as plain text.
class RuleTextLine final : public QWidget {
    Q_OBJECT
public:
    enum class Size { bodyLarge, bodyMedium };
    using ColorOf = std::function<QColor(const QWidget* self)>;

    RuleTextLine(QString text, Size size, ColorOf color = {}, int maxLines = 1,
                 QWidget* parent = nullptr);

    const QString& text() const { return _text; }
    void setText(const QString& text);
    bool isCut() const { return _cut; }
    QColor color() const;
    QFont textFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QStringList shownLines() const;
    void updateCut();

    QString _text;
    Size _size;
    ColorOf _color;
    int _maxLines;
    bool _cut = false;
};

// How a rule's target (or sub-rule) is judged, and the colour it is drawn in.
enum class RuleTargetMark { direct, reject, match, checked, invalid };

struct RuleValidity {
    bool invalid = false;
    RuleTargetMark mark = RuleTargetMark::invalid;
};

struct RuleItemProps {
    Rule rule;
    bool isSelected = false;
    // The list has a selection: a tap on the row toggles instead of editing.
    bool isSelecting = false;
    // MATCH, the profile's final target, counts as a built-in target.
    bool allowMatchTarget = false;
    std::function<void()> onSelected;
    std::function<void(const Rule&)> onEdit;
    // True when the rule points at something that does not exist; none: every target but the
    // built-in ones is invalid.
    std::function<bool(const Rule&)> onCheckInvalid;
};

class RuleItem final : public QWidget {
    Q_OBJECT
public:
    explicit RuleItem(RuleItemProps props, QWidget* parent = nullptr);

    // Shows other props in place, so a list re-uses its rows: the texts and marks change, and the
    // card is built again only when its selection or danger style changes.
    void setProps(RuleItemProps props);

    // DIRECT and REJECT in any letter case are valid, MATCH too when allowed; every other target
    // and every SUB_RULE rule is judged by the callback, or invalid without one.
    static RuleValidity _checkInvalid(const Rule& rule, bool allowMatchTarget,
                                      const std::function<bool(const Rule&)>& onCheckInvalid);
    // DIRECT green and REJECT orange, both harmonised to primary; valid others tertiary (secondary
    // when the scheme has none); invalid the error colour.
    static QColor colorOf(RuleTargetMark mark, const ColorRoles& roles);
    // What the info button says about the rule.
    static QString invalidMessage(const Rule& rule);

    const Rule& rule() const { return _props.rule; }
    const RuleValidity& validity() const { return _validity; }
    SelectedDecorationListItem* item() const { return _item; }
    RuleTextLine* typeLine() const { return _type; }
    RuleTextLine* contentLine() const { return _content; }
    // Null when the rule has no target text.
    RuleTextLine* targetLine() const;
    // Null while the rule is valid.
    QAbstractButton* infoButton() const;

private:
    void showRule();
    void buildItem();

    RuleItemProps _props;
    RuleValidity _validity;
    QWidget* _body = nullptr;
    QHBoxLayout* _row = nullptr;
    SelectedDecorationListItem* _item = nullptr;
    RuleTextLine* _type = nullptr;
    RuleTextLine* _content = nullptr;
    // Made when first needed and hidden while not.
    RuleTextLine* _target = nullptr;
    RuleInfoButton* _info = nullptr;
    // What the card was built with.
    bool _builtSelected = false;
    bool _builtSelecting = false;
    bool _builtDanger = false;
};

}  // namespace ostrune
