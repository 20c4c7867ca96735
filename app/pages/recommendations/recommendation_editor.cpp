/*
 * Shows a sheet with the form for one recommendation and writes the result into the settings
 * behind beginnerHomeProvider. The form is filled from the stored list when it is made, and
 * nothing is written back until _save has passed both checks. The entry is known only by its
 * position, which is tested against the list once on opening and again on saving, because the list
 * can change while the sheet is open. The save icon is drawn by hand, since its colour follows the
 * theme.
 */
#include "pages/recommendations/recommendation_editor.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "custom/beginner/home_rules.h"
#include "providers/settings.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "widgets/dialog/form_field.h"
#include "widgets/material/material_button.h"
#include "widgets/material/text_field.h"
#include "widgets/scope/sheet_context.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"

namespace ostrune {

namespace {

constexpr int kSaveIconSize = 18;

TextField* recommendationField(const QString& label, const QString& text, const char* name) {
    auto* field = new TextField(TextFieldBorder::outlined);
    field->setObjectName(QString::fromLatin1(name));
    field->setLabel(label);
    field->setText(text);
    return field;
}

}  // namespace

// The index is captured by value because the sheet calls the builder on its own terms. The
// coroutine finishes when the sheet's task does, and the sheet's result is dropped: the form
// stores the entry itself.
QCoro::Task<> showRecommendationEditor(QWidget* context, std::optional<int> index) {
    auto shown = showSheet<Unit>(
        [index](QWidget*) -> QWidget* {
            auto* editor = new _RecommendationEditor(index);
            auto* scroll = new QScrollArea;
            // Lets the form follow the width of the viewport and grow with it; otherwise it would
            // stay at its own size.
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->viewport()->setAutoFillBackground(false);
            editor->setAutoFillBackground(false);
            scroll->setWidget(editor);
            return new AdaptiveSheetScaffold(
                scroll, index ? QStringLiteral("编辑推荐") : QStringLiteral("新增推荐"), false, {});
        },
        context, SheetProps{.maxWidth = 520, .isScrollControlled = true});
    co_await std::move(shown);
}

_RecommendationEditor::_RecommendationEditor(std::optional<int> index, QWidget* parent)
    : QWidget(parent), _index(index) {
    setObjectName(QStringLiteral("recommendationEditor"));
    // Filled once from the list as it is now; a position that is gone starts empty.
    RecommendationItem start;
    if (index) {
        const QList<RecommendationItem> items =
            globalState().container().read(beginnerHomeProvider).recommendations;
        if (*index >= 0 && *index < items.size())
            start = items.at(*index);
    }
    _nameController = recommendationField(QStringLiteral("名称"), start.name, "recommendationName");
    _urlController = recommendationField(QStringLiteral("网址"), start.url, "recommendationUrl");
    _urlController->setInputKind(TextInputKind::url);
    _remarkController =
        recommendationField(QStringLiteral("备注"), start.remark, "recommendationRemark");
    _remarkController->setLines(1, 3);
    // Checked on save only, never while typing.
    _nameCheck = new FormField(_nameController, &beginner::recommendationNameError,
                               AutovalidateMode::disabled);
    _urlCheck = new FormField(_urlController, &beginner::recommendationUrlError,
                              AutovalidateMode::disabled);
    // The checks are not in the layout, so they get the form as parent here and go away with it.
    _nameCheck->setParent(this);
    _urlCheck->setParent(this);

    _saveButton = new FilledButton(QStringLiteral("保存"));
    _saveButton->setObjectName(QStringLiteral("recommendationSave"));
    _saveButton->setIconSize(QSize(kSaveIconSize, kSaveIconSize));
    // The button fills the width of the column and keeps its natural height.
    _saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addWidget(_nameController);
    column->addWidget(_urlController);
    column->addWidget(_remarkController);
    column->addWidget(_saveButton);
    // Takes up spare height, so the fields stay together at the top of a tall sheet.
    column->addStretch(1);
}

// The theme is followed from the first show and not from the constructor, because the form is made
// without a parent and stands under the sheet's theme only later. The flag keeps what dependOn
// returned, so a false result is tried again on the next show.
void _RecommendationEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_followsTheme)
        _followsTheme = AppTheme::dependOn(this, [this] { paintSaveIcon(); });
    paintSaveIcon();
}

void _RecommendationEditor::paintSaveIcon() {
    // The button's label colour, so the icon reads like its text in either theme.
    const QColor color = BuildContextExtension::colorScheme(this).color(&ColorRoles::onPrimary);
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: at a ratio of 2 the 18 pixel icon gets a 36 by 36 pixmap, at 1.5 one
    // of 27 by 27.
    QPixmap pixmap(QSize(kSaveIconSize, kSaveIconSize) * ratio);
    // Has to come before the painter starts, so that the drawing below can go on using 18 by 18
    // logical units at any ratio.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before the glyph is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    MaterialIcon::paint(painter, QRectF(0, 0, kSaveIconSize, kSaveIconSize), QStringLiteral("save"),
                        kSaveIconSize, color);
    painter.end();
    _saveButton->setIcon(QIcon(pixmap));
}

void _RecommendationEditor::_save() {
    // Both checks run, so each failing field shows its own message.
    const bool nameOk = _nameCheck->validate();
    const bool urlOk = _urlCheck->validate();
    // A failed check leaves the sheet open and the stored list untouched.
    if (!nameOk || !urlOk)
        return;
    const RecommendationItem item = beginner::trimmedRecommendation(
        _nameController->text(), _urlController->text(), _remarkController->text());
    const std::optional<int> index = _index;
    // The update works on a copy and returns it whole. With three entries and index 1 the second
    // is replaced; with index 2 after the list has shrunk to two, or with no index, the item is
    // appended. The lambda captures by reference, so it has to run before this method returns.
    globalState()
        .container()
        .read(beginnerHomeProvider.notifier())
        ->update([&](const BeginnerHomeProps& props) {
            BeginnerHomeProps next = props;
            if (index && *index >= 0 && *index < next.recommendations.size())
                next.recommendations[*index] = item;
            else
                next.recommendations.append(item);
            return next;
        });
    // Comes after the entry is stored. Nothing below uses a member of the form, so it does not
    // matter when the sheet destroys it.
    BuildContextExtension::safeNestedPop(this);
    globalState().showNotifier(QStringLiteral("已保存推荐"));
}

}  // namespace ostrune
