/*
 * Searches the editor's text for a query and selects one match at a time. A changed query, a
 * changed text or opening the find goes through request, which moves the generation, marks work as
 * pending and starts run unless it is already looping. run snapshots the bytes, awaits findMatches
 * on a worker and stores the result only if the generation has not moved meanwhile. next and
 * previous then step through the stored list without searching again.
 */
#include "views/editor/editor_find.h"

#include <Qsci/qsciscintilla.h>

#include <QRegularExpression>

#include "common/async.h"
#include "common/worker_task.h"

namespace ostrune {

namespace {

// Walks a UTF-16 text once, forwards, giving the UTF-8 offset of each position asked for.
class Utf8Offsets {
public:
    explicit Utf8Offsets(const QString& text) : _text(text) {}

    // Targets have to come in ascending order: the walk never goes back, and a smaller one would
    // get the offset already reached. In a text of a, é, an emoji and b, position 2 gives 3 (1 + 2
    // bytes) and position 4 gives 7. Resuming where the last call stopped keeps a whole search
    // linear in the text.
    qsizetype at(qsizetype target) {
        while (_u16 < target && _u16 < _text.size()) {
            const char16_t c = _text.at(_u16).unicode();
            if (c < 0x80) {
                _u8 += 1;
            } else if (c < 0x800) {
                _u8 += 2;
            } else if (QChar::isHighSurrogate(c) && _u16 + 1 < _text.size() &&
                       QChar::isLowSurrogate(_text.at(_u16 + 1).unicode())) {
                // A surrogate pair is two UTF-16 units but one character of four bytes, so both
                // units are passed in one step.
                _u8 += 4;
                ++_u16;
            } else {
                _u8 += 3;
            }
            ++_u16;
        }
        return _u8;
    }

private:
    // A reference, so the text has to outlive this object.
    const QString& _text;
    qsizetype _u16 = 0;
    qsizetype _u8 = 0;
};

// Relaxed order is enough: the flag publishes no other data, and seeing it late costs only a
// little more searching.
bool isCancelled(const std::atomic_bool* cancelled) {
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

}  // namespace

QList<FindMatch> findMatches(const QByteArray& utf8, const FindQuery& query,
                             const std::atomic_bool* cancelled) {
    QList<FindMatch> matches;
    if (query.pattern.isEmpty())
        return matches;
    const QString text = QString::fromUtf8(utf8);
    Utf8Offsets offsets(text);
    auto add = [&](qsizetype start, qsizetype end) {
        // The start is converted before the end, to keep the targets ascending.
        const qsizetype s = offsets.at(start);
        matches.append({s, offsets.at(end)});
    };
    if (!query.regex) {
        const Qt::CaseSensitivity cs =
            query.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        qsizetype from = 0;
        while (!isCancelled(cancelled)) {
            const qsizetype at = text.indexOf(query.pattern, from, cs);
            if (at < 0)
                break;
            add(at, at + query.pattern.size());
            // Matches do not overlap: "aa" in "aaaa" gives 0 to 2 and 2 to 4, not 1 to 3. The
            // pattern is not empty here, so each round advances.
            from = at + query.pattern.size();
        }
        return matches;
    }
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (!query.caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression expression(query.pattern, options);
    if (!expression.isValid())
        return matches;
    qsizetype from = 0;
    // from may equal the size, where an expression such as $ still matches emptily; the step past
    // it then ends the loop.
    while (from <= text.size() && !isCancelled(cancelled)) {
        const QRegularExpressionMatch match = expression.match(text, from);
        if (!match.hasMatch())
            break;
        const qsizetype start = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        if (end > start) {
            add(start, end);
            from = end;
            continue;
        }
        // An empty match is not shown; the search goes on one character further.
        from = start + 1;
        // Stopping between the halves of a surrogate pair would start the next match inside a
        // character.
        if (start < text.size() && text.at(start).isHighSurrogate() && from < text.size() &&
            text.at(from).isLowSurrogate())
            ++from;
    }
    return matches;
}

EditorFindController::EditorFindController(QsciScintilla* editor, QObject* parent)
    : QObject(parent), _editor(editor) {
    connect(editor, &QsciScintilla::textChanged, this, [this] {
        if (_open && !_query.pattern.isEmpty())
            request();
    });
}

// The worker shares the flag and not the controller, so it may still be running after this is
// gone; the flag lets it end early.
EditorFindController::~EditorFindController() {
    if (_cancel)
        _cancel->store(true);
}

void EditorFindController::open() {
    if (_open)
        return;
    _open = true;
    emit openChanged(true);
    request();
}

void EditorFindController::close() {
    if (!_open)
        return;
    _open = false;
    // The generation moves without anything pending: a search still out finds its number stale,
    // drops its result and the loop ends, so no matches reappear after closing.
    ++_generation;
    if (_cancel)
        _cancel->store(true);
    _matches.clear();
    _current = -1;
    emit openChanged(false);
    emit resultChanged();
}

void EditorFindController::setPattern(const QString& pattern) {
    if (pattern == _query.pattern)
        return;
    _query.pattern = pattern;
    emit queryChanged();
    request();
}

void EditorFindController::setCaseSensitive(bool on) {
    if (on == _query.caseSensitive)
        return;
    _query.caseSensitive = on;
    emit queryChanged();
    request();
}

void EditorFindController::setRegex(bool on) {
    if (on == _query.regex)
        return;
    _query.regex = on;
    emit queryChanged();
    request();
}

void EditorFindController::next() {
    if (!hasResult())
        return;
    _current = (_current + 1) % static_cast<int>(_matches.size());
    select();
    emit resultChanged();
}

void EditorFindController::previous() {
    if (!hasResult())
        return;
    const int count = static_cast<int>(_matches.size());
    // Adding count first keeps the sum from going negative: from index 0 of 5, (0 + 5 - 1) % 5 is
    // 4.
    _current = (_current + count - 1) % count;
    select();
    emit resultChanged();
}

void EditorFindController::select() {
    const FindMatch& match = _matches.at(_current);
    _editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(match.start),
                           static_cast<long>(match.end));
}

void EditorFindController::request() {
    if (!_open)
        return;
    ++_generation;
    _pending = true;
    // The one running is of no use any more: it stops early and its result is dropped.
    if (_cancel)
        _cancel->store(true);
    // A loop already running sees _pending after its await and goes round again, so no second one
    // is started.
    if (!_running)
        detach(run(QPointer<EditorFindController>(this)), QStringLiteral("editor find"));
}

// Static with a weak pointer, as the controller may be destroyed during the await. Three changes
// during one search cost one more search, not three: _pending is a flag, and the query is read
// afresh in each round.
QCoro::Task<> EditorFindController::run(QPointer<EditorFindController> self) {
    self->_running = true;
    while (self && self->_pending) {
        self->_pending = false;
        const quint64 generation = self->_generation;
        const FindQuery query = self->_query;
        QList<FindMatch> found;
        if (!query.pattern.isEmpty()) {
            // A copy of the editor's own bytes: the worker reads it while the user types.
            QsciScintilla* editor = self->_editor;
            const auto length =
                static_cast<qsizetype>(editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
            const auto* bytes = reinterpret_cast<const char*>(
                editor->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
            const QByteArray snapshot(bytes, length);
            // Each search gets its own flag; clearing a shared one for the new search could revive
            // the old.
            auto cancel = std::make_shared<std::atomic_bool>(false);
            self->_cancel = cancel;
            auto search = runOnWorker(
                [snapshot, query, cancel] { return findMatches(snapshot, query, cancel.get()); });
            found = co_await std::move(search);
            if (!self)
                co_return;
        }
        // If request moved the number, _pending is set and the loop goes round; if close did, it
        // ends.
        if (generation != self->_generation)
            continue;
        self->_matches = found;
        self->_current = -1;
        if (!found.isEmpty()) {
            // The first match from the cursor on, or the first of all.
            int line = 0;
            int index = 0;
            self->_editor->getCursorPosition(&line, &index);
            const long cursor = self->_editor->positionFromLineIndex(line, index);
            // Stays at the first match when none starts at or after the cursor: with starts 2 and
            // 8, cursor 5 selects the second and cursor 9 the first.
            self->_current = 0;
            for (int i = 0; i < found.size(); ++i) {
                if (found.at(i).start >= cursor) {
                    self->_current = i;
                    break;
                }
            }
            self->select();
        }
        // An empty result is stored and announced too, which is how clearing the pattern removes
        // the old matches.
        emit self->resultChanged();
    }
    if (self)
        self->_running = false;
}

}  // namespace ostrune
