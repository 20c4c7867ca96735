#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>

class QsciScintilla;

namespace ostrune {

struct FindQuery {
    QString pattern;
    bool caseSensitive = false;
    bool regex = false;
    bool operator==(const FindQuery&) const = default;
};

// A match as byte offsets of the text's UTF-8 form, as the editor counts.
struct FindMatch {
    qsizetype start = 0;
    qsizetype end = 0;
    bool operator==(const FindMatch&) const = default;
};

// Every non-empty match of query in the UTF-8 text, in order. An empty pattern or an invalid
// expression gives none; a match of the empty text moves on by one character, so the search
// always ends. Stops early with what it has once cancelled is set.
QList<FindMatch> findMatches(const QByteArray& utf8, const FindQuery& query,
                             const std::atomic_bool* cancelled = nullptr);

// Find over an editor: the query, the matches of the text as it was when they were searched,
// and the one selected. Searches run on a worker over a copy of the text; at most one runs, and
// a newer query or text supersedes the one running.
class EditorFindController final : public QObject {
    Q_OBJECT
public:
    explicit EditorFindController(QsciScintilla* editor, QObject* parent = nullptr);
    ~EditorFindController() override;

    bool isOpen() const { return _open; }
    void open();
    void close();

    const FindQuery& query() const { return _query; }
    void setPattern(const QString& pattern);
    void setCaseSensitive(bool on);
    void setRegex(bool on);

    // Whether there is a result: at least one match of the current query.
    bool hasResult() const { return !_matches.isEmpty() && _current >= 0; }
    const QList<FindMatch>& matches() const { return _matches; }
    // The selected match, -1 without a result.
    int currentIndex() const { return hasResult() ? _current : -1; }
    // A search is on its way (for the tests and the benchmark).
    bool isSearching() const { return _running; }

    // Move the selection to the next or previous match, round at the ends; nothing without a
    // result.
    void next();
    void previous();

signals:
    void openChanged(bool open);
    void resultChanged();
    void queryChanged();

private:
    void request();
    static QCoro::Task<> run(QPointer<EditorFindController> self);
    void select();

    QsciScintilla* _editor;
    FindQuery _query;
    bool _open = false;
    QList<FindMatch> _matches;
    int _current = -1;
    bool _running = false;
    bool _pending = false;
    quint64 _generation = 0;
    std::shared_ptr<std::atomic_bool> _cancel;
};

}  // namespace ostrune
