#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "enum/enum.h"
#include "models/popup_menu_item_data.h"
#include "theme/color/color_roles.h"

class QAbstractButton;
class QsciScintilla;

namespace ostrune {

class CommonPopScope;
class CommonPopupBox;
class ContextMenuControllerImpl;
class EditorFindController;
class FadeBox;
class FindPanel;
class IconButton;
class TextField;

// What a caller opens the editor with; a caller may hand the page a new one while it shows.
struct EditorPageProps {
    QString title;
    // None while the caller still loads the text: the page shows its loading cover.
    std::optional<QString> content;
    // The languages to highlight; the first one with a lexer is used.
    QList<Language> languages;
    bool canImport = false;
    bool canEditTitle = false;
    // Saves; called with the page, the title and the text. Absent: the page is read-only.
    std::function<void(QWidget* context, const QString& title, const QString& text)> onSubmit;
    // Answers whether the page may close; called with the page, the title and the text.
    // Absent: it always may.
    std::function<QCoro::Task<bool>(QWidget* context, QString title, QString text)> onLeave;
};

// The full-page code editor: an editable title, highlighting, find, undo and redo, import from
// a URL or a file, a save button that is on only while something changed, and the caller's
// guard on leaving. Pushed with BaseNavigator::push.
class EditorPage final : public QWidget {
    Q_OBJECT
public:
    explicit EditorPage(EditorPageProps props, QWidget* parent = nullptr);
    ~EditorPage() override;

    // New parameters: after the next frame a new text replaces the editor's as one step, and
    // the undo history is emptied.
    void setProps(EditorPageProps props);
    const EditorPageProps& props() const { return _props; }
    bool readOnly() const { return _readOnly; }

    QString text() const;
    QString title() const;
    // The text or the title differs from what the caller gave.
    bool isChanged() const;

    // The menu's entries as they are now.
    QList<PopupMenuItemData> menuItems();
    void _handleSearch();
    QCoro::Task<> _handleImportFormUrl();
    QCoro::Task<> _handleImportFormFile();

    // The parts, for the tests, the screenshots and the benchmarks.
    QsciScintilla* editor() const { return _editor; }
    TextField* titleField() const { return _titleField; }
    IconButton* saveButton() const { return _saveButton; }
    CommonPopupBox* menuBox() const { return _menuBox; }
    FindPanel* findPanel() const { return _findPanel; }
    EditorFindController* findController() const { return _findController; }
    ContextMenuControllerImpl* toolbarController() const { return _toolbarController; }
    CommonPopScope* popScope() const { return _scope; }
    // Showing the loading cover (or fading it out).
    bool isLoadingShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyTheme();
    void updateSaveButton();
    void updateCover();
    // Replaces the whole text as one undoable step, the cursor at the start.
    void replaceText(const QString& text);
    void loadContent(const QString& content);
    void showToolbar(std::optional<QPoint> at);
    static QCoro::Task<bool> leave(QPointer<EditorPage> page);

    EditorPageProps _props;
    bool _readOnly;
    // The caller's text as the editor holds it, to tell a change without reading the editor's.
    QByteArray _contentUtf8;
    QsciScintilla* _editor;
    TextField* _titleField;
    IconButton* _saveButton = nullptr;
    CommonPopupBox* _menuBox;
    QWidget* _bar;
    QWidget* _body;
    FadeBox* _cover;
    FindPanel* _findPanel;
    EditorFindController* _findController;
    ContextMenuControllerImpl* _toolbarController;
    CommonPopScope* _scope;
    bool _backPlaced = false;
    bool _mouseSelecting = false;
    quint64 _propsGeneration = 0;
    std::shared_ptr<void> _mobileSubscription;
    ColorRoles _appliedRoles;
};

}  // namespace ostrune
