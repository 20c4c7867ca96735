#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "models/script.h"

namespace ostrune {

class CommonScaffoldState;
class MaterialButton;
class IconButton;

namespace rx {
class Container;
}

// The library of override scripts: one row per script, a single selection, the code editor for
// a new or the selected script, and deleting the selected one with its file.
class ScriptsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleMaxLength = 20;
    static constexpr const char* kTemplate = "const main = (config) => {\n  return config;\n}";

    explicit ScriptsView(QWidget* parent = nullptr);
    ~ScriptsView() override;

    std::optional<qint64> selectedId() const;
    void setSelectedId(std::optional<qint64> id);
    CommonScaffoldState* scaffold() const { return _scaffold; }
    QWidget* body() const { return _body; }

    // Opens the editor for the script with that id, or a new one.
    QCoro::Task<> _handleToEditor(std::optional<qint64> id);
    QCoro::Task<> _handleDelete();

    // The editor's callbacks, for a page opened on record (none: a new script) with text.
    // Save checks the name before it writes anything and closes the editor once the record is
    // stored; true when it stored.
    static QCoro::Task<bool> save(QPointer<QWidget> editor, std::optional<Script> record,
                                  QString title, QString text);
    // Whether the editor may close; a changed title or text asks first.
    static QCoro::Task<bool> leave(QPointer<QWidget> editor, std::optional<Script> record,
                                   QString openedText, QString title, QString text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void buildActions();
    QCoro::Task<bool> handleBack();

    rx::Container& _container;
    QString _selectionKey;
    CommonScaffoldState* _scaffold = nullptr;
    QWidget* _body = nullptr;
    QList<QPointer<QWidget>> _actions;
    bool _builtShown = false;
};

}  // namespace ostrune
