#pragma once

// The icon page of the group editor: a field for the icon's address with a preview of the image
// behind it, and the addresses used before, filtered by what is typed. Its back button returns
// the field's text; a tapped record returns that address.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "database/icon_record.h"

namespace ostrune {

class AnimationController;
class FileStream;
class TextField;

// The preview's state: the file shown and one 600 ms run that opens room for it (its first
// 60 %), then fades and grows it in (its last 40 %, overshooting a little). Without a file it
// runs back and drops the file only at the end, unless a new file came meanwhile.
class IconEditStateNotifier final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 600;

    explicit IconEditStateNotifier(QWidget* owner);

    const std::optional<QString>& file() const { return _file; }
    void setValue(std::optional<QString> file);
    double layoutFactor() const;
    double opacity() const;
    double scale() const;
    AnimationController* controller() const { return _controller; }

signals:
    void changed();

private:
    AnimationController* _controller;
    std::optional<QString> _file;
    bool _dropPending = false;
};

class IconEditView final : public QWidget {
    Q_OBJECT
public:
    // The debounce key of the search; the default 600 ms of the debouncer.
    static constexpr char kSearchKey[] = "_IconEditDialogState_search";

    explicit IconEditView(QString icon, QWidget* parent = nullptr);
    ~IconEditView() override;

    TextField* field() const { return _field; }
    IconEditStateNotifier* state() const { return _state; }
    const QList<IconRecord>& records() const { return _records; }
    QWidget* preview() const { return _preview; }
    // The preview draws the file as SVG: the text ends with ".svg", letter case counting.
    bool previewIsSvg() const;

    QSize sizeHint() const override;

    void _handleInputChange();
    void _handleInputRealChange();
    void _handleUpdateIconRecords();
    void _getImageFormCache();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setRecords(QList<IconRecord> records);
    QWidget* _buildItem(int index, int count, const IconRecord& record);
    void popWith(const QString& text);

    TextField* _field;
    IconEditStateNotifier* _state;
    QList<IconRecord> _records;
    std::unique_ptr<FileStream> _stream;
    QWidget* _preview;
    QWidget* _recordsArea;
    QWidget* _body;
    bool _built = false;
    // Each records query answers only if it is still the latest.
    int _query = 0;
};

}  // namespace ostrune
