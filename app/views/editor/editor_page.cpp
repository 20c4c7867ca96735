/*
 * Shows a titled text in an editor under an app bar, with saving, undo, find and import. The
 * constructor assembles the widgets and loads the first content; setProps brings in later content
 * after a frame. Both loadContent and the imports write through replaceText, but only loadContent
 * also resets the history and _contentUtf8, the baseline isChanged compares with to enable the
 * save button. Mouse events of the viewport pass through eventFilter, which decides when the
 * selection toolbar opens. The coroutines hold the page weakly, as it may go while they wait.
 */
#include "views/editor/editor_page.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/async.h"
#include "common/string_extension.h"
#include "l10n/app_localizations.h"
#include "net/request.h"
#include "platform/picker.h"
#include "providers/runtime.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/font_registry.h"
#include "theme/num_ext_scale.h"
#include "theme/theme_font.h"
#include "views/editor/context_menu_controller.h"
#include "views/editor/editor_find.h"
#include "views/editor/editor_lexers.h"
#include "views/editor/find_panel.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/material/app_bar.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_colors.h"
#include "widgets/material/text_field.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/navigation/common_popup_box.h"
#include "widgets/navigation/common_popup_menu.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/gen_actions.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/status/common_circle_loading.h"

namespace ostrune {

namespace {

constexpr int kTitleMaxLength = 20;
constexpr int kRightMargin = 16;
constexpr int kFoldMarginWidth = 20;
constexpr int kLoadingSide = 200;

using Sci = QsciScintillaBase;

// The surface with the busy indicator in the middle, over the whole editor.
class LoadingCover final : public QWidget {
public:
    LoadingCover() {
        setObjectName(QStringLiteral("editorLoading"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* loading = new CommonCircleLoading;
        loading->setFixedSize(kLoadingSide, kLoadingSide);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(loading, 0, Qt::AlignCenter);
    }

    // The switcher gives a child no more than its size hint: the cover asks for all there is.
    QSize sizeHint() const override { return {QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX / 2}; }

protected:
    // Painted from the current roles on each repaint, so it follows a change of theme; the fill
    // hides the editor around the indicator.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), roleColor(materialRoles(this).surface));
    }
};

}  // namespace

// _readOnly is worked out from the stored _props, as props has been moved from by then; _props
// therefore has to be declared before it in the class. A page without onSubmit is read-only.
EditorPage::EditorPage(EditorPageProps props, QWidget* parent)
    : QWidget(parent), _props(std::move(props)), _readOnly(!_props.onSubmit) {
    setObjectName(QStringLiteral("editorPage"));
    const AppLocalizations texts;

    _editor = new QsciScintilla;
    _editor->setObjectName(QStringLiteral("codeEditor"));
    _editor->setUtf8(true);
    _editor->setFrameShape(QFrame::NoFrame);
    _editor->setMarginLineNumbers(0, true);
    _editor->setFolding(QsciScintilla::PlainFoldStyle, 1);
    _editor->setMarginWidth(1, kFoldMarginWidth);
    _editor->setMarginWidth(2, 0);
    _editor->SendScintilla(Sci::SCI_SETMARGINRIGHT, 0, kRightMargin);
    // Starts at one pixel and lets tracking widen it to the longest line displayed, so short texts
    // get no needless horizontal scrolling.
    _editor->SendScintilla(Sci::SCI_SETSCROLLWIDTH, 1);
    _editor->SendScintilla(Sci::SCI_SETSCROLLWIDTHTRACKING, 1);
    // The application's thin bars; the view keeps driving them as its own.
    auto* vertical = new CommonScrollBar(Qt::Vertical);
    auto* horizontal = new CommonScrollBar(Qt::Horizontal);
    _editor->setVerticalScrollBar(vertical);
    _editor->setHorizontalScrollBar(horizontal);
    // The view's constructor connected its original bars, not these, so without these connections
    // moving a bar would not scroll the text. The string form is needed because the handlers are
    // private slots, which a member pointer could not name from here.
    QObject::connect(vertical, SIGNAL(valueChanged(int)), _editor, SLOT(handleVSb(int)));
    QObject::connect(horizontal, SIGNAL(valueChanged(int)), _editor, SLOT(handleHSb(int)));
    // The selection toolbar stands in for the view's own menu.
    _editor->viewport()->installEventFilter(this);
    _editor->setReadOnly(_readOnly);

    _titleField = new TextField(TextFieldBorder::borderless);
    _titleField->setObjectName(QStringLiteral("editorTitle"));
    followThemeFont(_titleField->editor(), &TextTheme::titleLarge);
    _titleField->setHint(texts.unnamed());
    // A longer title stored before stays whole; typing cannot make one longer.
    _titleField->setMaxLength(kTitleMaxLength, LengthLimitMode::refuseTyping);
    _titleField->setCounterVisible(false);
    _titleField->setText(_props.title);
    _titleField->setEnabled(_props.canEditTitle);

    QList<QWidget*> actions;
    if (!_readOnly) {
        _saveButton = new IconButton(IconButtonKind::standard, QStringLiteral("save"));
        _saveButton->setObjectName(QStringLiteral("save"));
        // onSubmit is tested again at the click because setProps can replace the props while the
        // button stays.
        connect(_saveButton, &QAbstractButton::clicked, this, [this] {
            if (_props.onSubmit && isChanged())
                _props.onSubmit(this, title(), text());
        });
        actions << _saveButton;
    }
    _menuBox = new CommonPopupBox(
        [](CommonPopupBox::OpenCallback open) {
            auto* button = new IconButton(IconButtonKind::standard, QStringLiteral("more_vert"));
            button->setObjectName(QStringLiteral("more"));
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [open = std::move(open)] { open({}); });
            return button;
        },
        [self = QPointer<EditorPage>(this)]() -> QWidget* {
            return new CommonPopupMenu(self ? self->menuItems() : QList<PopupMenuItemData>{});
        });
    actions << _menuBox;
    auto* bar = new AppBar;
    bar->setTitleWidget(_titleField);
    bar->setActions(genActions(actions));
    _bar = bar;

    _toolbarController = new ContextMenuControllerImpl(_readOnly, this);
    _findController = new EditorFindController(_editor, this);
    _findPanel = new FindPanel(_findController, false);

    _body = new QWidget;
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_editor, 1);
    column->addWidget(_findPanel);
    // The cover is a child of the body but not in its column: it has to overlap the editor, so its
    // geometry is copied from the editor by hand. The find panel is not part of that area.
    _cover = new FadeBox(_body);
    _cover->setObjectName(QStringLiteral("editorCover"));
    _body->installEventFilter(this);

    CommonScaffold view;
    view.appBar = bar;
    view.body = _body;
    auto* scaffold = new CommonScaffoldState(std::move(view));
    _scope = new CommonPopScope(
        scaffold, [self = QPointer<EditorPage>(this)](QWidget*) { return leave(self); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scope);

    connect(_editor, &QsciScintilla::textChanged, this, &EditorPage::updateSaveButton);
    connect(_titleField, &TextField::textChanged, this, &EditorPage::updateSaveButton);
    AppTheme::dependOn(this, [this] { applyTheme(); });
    applyTheme();
    // Missing content loads as an empty text here, and updateCover then hides it behind the busy
    // indicator. Content that is present but empty is a loaded document and gets no cover.
    loadContent(_props.content.value_or(QString()));
    updateCover();

    try {
        auto subscription = globalState().container().listen(
            isMobileViewProvider,
            [panel = QPointer<FindPanel>(_findPanel)](bool mobile) {
                if (panel)
                    panel->setMobile(mobile);
            },
            rx::Fire::immediately);
        // The subscription is moved into a member, as the local one ends with this block.
        _mobileSubscription = std::make_shared<decltype(subscription)>(std::move(subscription));
    } catch (const std::logic_error&) {
        // Outside the application (a bare window): the wide arrangement.
    }
}

// The toolbar lies on the window's overlay layer and not inside the page, so it would not go with
// the page's own widgets.
EditorPage::~EditorPage() {
    _toolbarController->_removeOverLayEntry();
}

// Runs at creation, on a theme change, and on showing when the roles differ from those last
// applied. It builds a new lexer each time, because font and colours are set in the lexer style by
// style.
void EditorPage::applyTheme() {
    const AppTheme& theme = AppTheme::of(this);
    const ColorRoles& roles = materialRoles(this);
    _appliedRoles = roles;
    // If ap gives 16 on a 96 dpi screen, the size below is 16 * 72 / 96 = 12 points. The lower
    // bound of 1 keeps the value positive, as Qt requires; a style without a size leaves the
    // font's default.
    QFont font(FontRegistry::monospaceFamily());
    font.setStyleHint(QFont::Monospace);
    // The view takes sizes in points only: the style's logical pixels at the screen's density.
    if (const std::optional<double> size = theme.textTheme.bodyLarge.fontSize)
        font.setPointSizeF(std::max(1.0, NumExt::ap(*size) * 72.0 / logicalDpiY()));
    const QColor paper = roleColor(roles.surface);
    const QColor text = roleColor(roles.onSurface);
    // Fetched before setLexer replaces it and deleted only afterwards, so the view is never left
    // with a deleted lexer. On the first run it is null, and deleting null does nothing.
    QsciLexer* old = _editor->lexer();
    QsciLexer* lexer = makeEditorLexer(_props.languages, font, paper, text, _editor);
    _editor->setLexer(lexer);
    delete old;
    // A lexer brings its own font and colours; without a language they have to be set on the view
    // itself.
    if (!lexer) {
        _editor->setFont(font);
        _editor->setPaper(paper);
        _editor->setColor(text);
    }
    _editor->setMarginsFont(font);
    _editor->setMarginsBackgroundColor(paper);
    _editor->setMarginsForegroundColor(roleColor(roles.onSurfaceVariant));
    _editor->setFoldMarginColors(paper, paper);
    _editor->setCaretForegroundColor(text);
    _editor->setSelectionBackgroundColor(withAlpha(roles.primary, 0.3));
    // Selected text keeps its syntax colours, with only the background tinted.
    _editor->resetSelectionForegroundColor();
    // Wide enough for five digits. The width is measured in the margin's font, so this has to
    // follow setMarginsFont.
    _editor->setMarginWidth(0, QStringLiteral("00000"));
}

QString EditorPage::text() const {
    return _editor->text();
}

QString EditorPage::title() const {
    return _titleField->text();
}

// Runs on each edit through updateSaveButton, so the cheap tests come first and the byte
// comparison last. Typing a letter and deleting it by hand leaves the save point, yet the bytes
// are equal and the result is false.
bool EditorPage::isChanged() const {
    if (_titleField->text() != _props.title)
        return true;
    // At the save point the text is the caller's; otherwise a length apart decides, and only
    // equal lengths compare the bytes.
    if (!_editor->SendScintilla(Sci::SCI_GETMODIFY))
        return false;
    // Lengths are in UTF-8 bytes, not characters: replacing e with é already differs here, 1
    // against 2.
    const auto length = static_cast<qsizetype>(_editor->SendScintilla(Sci::SCI_GETLENGTH));
    if (length != _contentUtf8.size())
        return true;
    // This points into the view's own buffer and holds only until the text next changes, so it is
    // used at once and not kept.
    const auto* bytes =
        reinterpret_cast<const char*>(_editor->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    return std::memcmp(bytes, _contentUtf8.constData(), static_cast<size_t>(length)) != 0;
}

// A read-only page has no save button, hence the test for null.
void EditorPage::updateSaveButton() {
    if (_saveButton)
        _saveButton->setEnabled(isChanged());
}

// The typed title stays in its field, but isChanged compares it with the new props from here on.
// The editor's text is replaced only when the content is present and differs from the previous
// one; passing the same content again keeps the user's edits.
void EditorPage::setProps(EditorPageProps props) {
    // Copied before the move below overwrites it; the callback needs it for the comparison.
    const std::optional<QString> previous = _props.content;
    // Read-only is decided once, at creation.
    _props = std::move(props);
    _titleField->setEnabled(_props.canEditTitle);
    updateCover();
    updateSaveButton();
    FrameClock::of(this)->addPostFrameCallback([self = QPointer<EditorPage>(this), previous] {
        if (!self)
            return;
        // Read when the callback runs, not when it was queued, so after several calls within one
        // frame the latest content is loaded.
        const std::optional<QString>& content = self->_props.content;
        if (content && content != previous)
            self->loadContent(*content);
    });
    // The callback waits for the end of a frame, and an idle window might not draw one by itself.
    FrameClock::of(this)->requestFrame();
}

// Leaves the change in the undo history, so an import can be taken back in one step; loadContent
// clears the history itself afterwards. The caret ends at the start of the text.
void EditorPage::replaceText(const QString& text) {
    // A read-only view still takes what the page puts in it.
    const bool readOnly = _editor->isReadOnly();
    _editor->setReadOnly(false);
    // The whole-text load is one step of the history, and far quicker on a large text than
    // replacing a target (the view's own setText would empty the history).
    const QByteArray bytes = text.toUtf8();
    // Removing the old text and inserting the new one are two changes; the group makes one undo
    // restore the old text.
    _editor->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    if (!text.contains(QChar(0))) {
        _editor->SendScintilla(Sci::SCI_SETTEXT, 0UL, bytes.constData());
    } else {
        // The whole-text load stops at a NUL; a target takes the bytes by their count.
        _editor->SendScintilla(Sci::SCI_TARGETWHOLEDOCUMENT);
        _editor->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()),
                               bytes.constData());
    }
    _editor->SendScintilla(Sci::SCI_ENDUNDOACTION);
    _editor->SendScintilla(Sci::SCI_GOTOPOS, 0UL);
    _editor->setReadOnly(readOnly);
}

// The order matters: the baseline is copied once the new text is in, and the history is emptied
// after replaceText has added its step.
void EditorPage::loadContent(const QString& content) {
    replaceText(content);
    // The bytes to compare with come from the view, not from a second conversion.
    const auto length = static_cast<qsizetype>(_editor->SendScintilla(Sci::SCI_GETLENGTH));
    _contentUtf8 = QByteArray(
        reinterpret_cast<const char*>(_editor->SendScintilla(Sci::SCI_GETCHARACTERPOINTER)),
        length);
    // A loaded text cannot be undone.
    _editor->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    _editor->SendScintilla(Sci::SCI_SETSAVEPOINT);
    // The signals sent during replaceText compared the new text with the old baseline, so the
    // button has to be worked out again now.
    updateSaveButton();
}

void EditorPage::updateCover() {
    const bool loading = !_props.content.has_value();
    // Without its cover it lies over the editor for nothing: clicks go through.
    _cover->setAttribute(Qt::WA_TransparentForMouseEvents, !loading);
    // The cover already shows what is wanted; going on would replace a running indicator with a
    // new one.
    if (loading == isLoadingShown())
        return;
    if (loading)
        _cover->setChild(new LoadingCover, QStringLiteral("loading"));
    else
        _cover->setChild(nullptr, QString());
    _cover->raise();
}

// The cover's child is itself the loading state, so there is no separate flag to keep in step.
bool EditorPage::isLoadingShown() const {
    return _cover->currentChild() != nullptr;
}

// Gives search, undo and redo, plus the import entry as a fourth when canImport is set and the
// page is editable. The actions hold the page weakly, so one pressed after the page has gone does
// nothing.
QList<PopupMenuItemData> EditorPage::menuItems() {
    const AppLocalizations texts;
    QPointer<EditorPage> self(this);
    QList<PopupMenuItemData> items;
    PopupMenuItemData search;
    search.label = texts.search();
    search.icon = IconData{QStringLiteral("search")};
    search.onPressed = [self] {
        if (self)
            self->_handleSearch();
    };
    items << search;
    PopupMenuItemData undo;
    undo.label = texts.undo();
    undo.icon = IconData{QStringLiteral("undo")};
    // With nothing to undo the entry is still listed, but without an action; redo below works the
    // same way.
    if (_editor->isUndoAvailable()) {
        undo.onPressed = [self] {
            if (self)
                self->_editor->undo();
        };
    }
    items << undo;
    PopupMenuItemData redo;
    redo.label = texts.redo();
    redo.icon = IconData{QStringLiteral("redo")};
    if (_editor->isRedoAvailable()) {
        redo.onPressed = [self] {
            if (self)
                self->_editor->redo();
        };
    }
    items << redo;
    if (_props.canImport && !_readOnly) {
        PopupMenuItemData url;
        url.label = texts.importUrl();
        url.onPressed = [self] {
            if (self)
                detach(self->_handleImportFormUrl(), QStringLiteral("editor import from URL"));
        };
        PopupMenuItemData file;
        file.label = texts.importFile();
        file.onPressed = [self] {
            if (self)
                detach(self->_handleImportFormFile(), QStringLiteral("editor import from file"));
        };
        PopupMenuItemData fetch;
        fetch.label = texts.externalFetch();
        fetch.icon = IconData{QStringLiteral("arrow_downward")};
        // The two entries are copied in, so they have to be complete by this point.
        fetch.subItems = {url, file};
        items << fetch;
    }
    return items;
}

void EditorPage::_handleSearch() {
    _findController->open();
}

// A coroutine of the page that can outlive it: self is tested after each await before a member is
// touched.
QCoro::Task<> EditorPage::_handleImportFormUrl() {
    QPointer<EditorPage> self(this);
    const AppLocalizations texts;
    InputDialogProps props;
    props.title = texts.import();
    props.label = texts.url();
    props.validationMode = AutovalidateMode::onUserInteraction;
    props.validator = [](const QString& value) -> std::optional<QString> {
        const AppLocalizations texts;
        // Tested first so that an empty field gets its own message and not the one about a
        // malformed URL.
        if (value.isEmpty())
            return texts.emptyTip(texts.value());
        if (!StringExtension::isUrl(value))
            return texts.urlTip(texts.value());
        return std::nullopt;
    };
    auto dialog = showCommonDialog<QString>([props] { return new InputDialog(props); });
    const std::optional<QString> url = co_await std::move(dialog);
    // No URL means the dialog ended without one; this is not reported as a failure.
    if (!self || !url)
        co_return;
    std::optional<QString> body;
    QString failure;
    try {
        auto fetch = request().getTextResponseForUrl(*url);
        body = co_await std::move(fetch);
    } catch (const std::exception& error) {
        // The service's texts carry the scheme, host and port only, never the path or query.
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // Only a missing body is a failure. An empty response is a value and replaces the text with
    // nothing, which undo can bring back.
    if (!body) {
        globalState().showNotifier(failure);
        co_return;
    }
    self->replaceText(*body);
}

QCoro::Task<> EditorPage::_handleImportFormFile() {
    QPointer<EditorPage> self(this);
    std::optional<PickedFile> file;
    QString failure;
    try {
        auto pick = picker().pickerFile();
        file = co_await std::move(pick);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        globalState().showNotifier(failure);
        co_return;
    }
    // No error and no file: nothing was picked, so the text stays and no message appears.
    if (!file)
        co_return;
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back for a next call. A file ending in a lone C3 byte is thus refused.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns a lazy object, and the conversion happens on assignment to QString. With
    // auto, hasError below would be asked before anything was decoded.
    const QString text = decoder.decode(file->bytes.value_or(QByteArray()));
    if (decoder.hasError()) {
        globalState().showNotifier(AppLocalizations().invalidUtf8File());
        co_return;
    }
    self->replaceText(text);
}

// Answers whether the page may be left: yes without onLeave, otherwise what onLeave answers for
// the title and text as they are now. It is static with a weak pointer because the page can go
// while the question is open.
QCoro::Task<bool> EditorPage::leave(QPointer<EditorPage> page) {
    if (!page)
        co_return false;
    if (!page->_props.onLeave)
        co_return true;
    auto ask = page->_props.onLeave(page.data(), page->title(), page->text());
    const bool answer = co_await std::move(ask);
    // A page destroyed during the wait counts as a no, even if the answer was yes.
    co_return answer&& page;
}

void EditorPage::showToolbar(std::optional<QPoint> at) {
    QWidget* viewport = _editor->viewport();
    const long start = _editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = _editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
    QPoint primary;
    QPoint secondary;
    // The given point matters only without a selection; with one, the toolbar is placed by the
    // selection wherever the click was.
    if (start == end && at) {
        primary = secondary = *at;
    } else {
        const int lineHeight = static_cast<int>(_editor->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
        const auto xOf = [&](long pos) {
            return static_cast<int>(_editor->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos));
        };
        const auto yOf = [&](long pos) {
            return static_cast<int>(_editor->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos));
        };
        const int startY = yOf(start);
        const int endY = yOf(end);
        // On one line the toolbar is centred: a selection from x 40 to 100 gives 70. Over several
        // lines the middle of the two ends means little, so the start's x is used.
        const int x = startY == endY ? (xOf(start) + xOf(end)) / 2 : xOf(start);
        primary = QPoint(x, startY);
        // The y of a position is the top of its line, so a line height is added to get below the
        // selection: 50 with lines of 20 gives 70.
        secondary = QPoint(x, endY + lineHeight);
    }
    QWidget* top = window();
    _toolbarController->show(
        ToolbarAnchors{viewport->mapTo(top, primary), viewport->mapTo(top, secondary)}, this,
        _editor);
}

// Apart from the context menu the events are only observed and go on to the view, which does the
// selecting itself.
bool EditorPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _body && event->type() == QEvent::Resize) {
        _cover->setGeometry(_editor->geometry());
    } else if (watched == _editor->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::LeftButton)
                    break;
                // Remembers that the drag began here, so that a release without such a press opens
                // no toolbar.
                _mouseSelecting = true;
                // A press inside the selection would let the view drag the text away in a
                // nested event loop of its own; the press starts a new selection instead.
                const QPoint at = mouse->position().toPoint();
                // Gives -1 when the point is not close to any text, which the test below rules
                // out.
                const long position = _editor->SendScintilla(Sci::SCI_POSITIONFROMPOINTCLOSE,
                                                             static_cast<unsigned long>(at.x()),
                                                             static_cast<long>(at.y()));
                const long start = _editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
                const long end = _editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
                // Both ends count as inside: with 5 to 9 selected, a press at 5, 7 or 9 collapses
                // the selection. The view then receives the press as one on unselected text.
                if (position >= 0 && start != end && position >= start && position <= end)
                    _editor->SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                                           static_cast<unsigned long>(position));
                break;
            }
            // Qt sends this in place of the second press, so without it the release after
            // selecting a word would show no toolbar.
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                    _mouseSelecting = true;
                break;
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                    _mouseSelecting) {
                    _mouseSelecting = false;
                    // Once the view has finished with the release.
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            // Asked in the queued call, when the selection is final; a plain click
                            // has left none and shows nothing.
                            if (_editor->hasSelectedText())
                                showToolbar(std::nullopt);
                        },
                        Qt::QueuedConnection);
                }
                break;
            case QEvent::ContextMenu:
                showToolbar(static_cast<QContextMenuEvent*>(event)->pos());
                // Consumed, so the view does not open its own menu as well.
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EditorPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Made outside the window, the page meets the application's theme here.
    if (materialRoles(this) != _appliedRoles)
        applyTheme();
    _cover->setGeometry(_editor->geometry());
    // Decided on showing, as the answer depends on where the page has been placed. The flag keeps
    // later shows from adding a second button.
    if (!_backPlaced && impliesBackButton(this)) {
        _backPlaced = true;
        auto* back = new IconButton(IconButtonKind::standard, QStringLiteral("arrow_back"));
        back->setObjectName(QStringLiteral("pageBack"));
        connect(back, &QAbstractButton::clicked, this, [this] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->maybePop();
        });
        // The cast relies on _bar being the AppBar that the constructor stored there.
        static_cast<AppBar*>(_bar)->setLeading(back);
    }
}

}  // namespace ostrune
