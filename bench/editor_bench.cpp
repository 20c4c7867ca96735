// The code editor page against a bare editor view with the same lexer and text: one typed
// character to the painted frame (with the page's save button brought up to date), and opening
// the large profile's YAML to the first painted frame.
#include <Qsci/qscilexeryaml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <memory>

#include "bench_ratio.h"
#include "common/yaml.h"
#include "large_profile.h"
#include "theme/font_registry.h"
#include "views/editor/editor_page.h"
#include "widgets/material/icon_button.h"

namespace {

constexpr QSize kSize(1000, 700);

const QString& profileText() {
    static const QString text =
        QString::fromUtf8(ostrune::yaml.encode(ostrune::bench::largeProfile()));
    return text;
}

ostrune::EditorPageProps profileProps() {
    ostrune::EditorPageProps props;
    props.title = QStringLiteral("large");
    props.content = profileText();
    props.languages = {ostrune::Language::yaml};
    props.onSubmit = [](QWidget*, const QString&, const QString&) {};
    return props;
}

// The bare view set up as the page sets up its own: the same lexer in the same font, line
// numbers and folding; only the page around it is missing.
void configureBare(QsciScintilla& editor) {
    editor.setUtf8(true);
    QFont font(ostrune::FontRegistry::monospaceFamily());
    font.setPointSizeF(16 * 72.0 / editor.logicalDpiY());
    auto* lexer = new QsciLexerYAML(&editor);
    lexer->setDefaultFont(font);
    lexer->setFont(font, -1);
    editor.setLexer(lexer);
    editor.setMarginLineNumbers(0, true);
    editor.setMarginWidth(0, QStringLiteral("00000"));
    editor.setFolding(QsciScintilla::PlainFoldStyle, 1);
    editor.setMarginWidth(1, 20);
    editor.setMarginWidth(2, 0);
}

// What the window would show of widget.
void paint(QWidget* widget, QImage& target) {
    QApplication::sendPostedEvents();
    widget->render(&target);
}

// A key and its undoing, in turns, so the text stays the same size.
void typeOne(QsciScintilla* editor, int& turn) {
    const bool type = turn++ % 2 == 0;
    QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_X : Qt::Key_Backspace, Qt::NoModifier,
                    type ? QStringLiteral("x") : QString());
    QApplication::sendEvent(editor, &press);
}

[[maybe_unused]] void BM_EditorPageTyping(benchmark::State& state) {
    ostrune::EditorPage page(profileProps());
    page.resize(kSize);
    page.show();
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    page.editor()->setFocus();
    page.editor()->setCursorPosition(40, 0);
    paint(&page, target);
    int turn = 0;
    for (auto _ : state) {
        typeOne(page.editor(), turn);
        paint(page.editor(), target);
        benchmark::DoNotOptimize(page.saveButton()->isEnabled());
    }
}

[[maybe_unused]] void BM_BareEditorTyping(benchmark::State& state) {
    QsciScintilla editor;
    configureBare(editor);
    editor.setText(profileText());
    editor.resize(kSize);
    editor.show();
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    editor.setFocus();
    editor.setCursorPosition(40, 0);
    paint(&editor, target);
    int turn = 0;
    for (auto _ : state) {
        typeOne(&editor, turn);
        paint(&editor, target);
    }
}

[[maybe_unused]] void BM_EditorPageOpen(benchmark::State& state) {
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto page = std::make_unique<ostrune::EditorPage>(profileProps());
        page->resize(kSize);
        page->show();
        paint(page.get(), target);
        state.PauseTiming();
        page.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

[[maybe_unused]] void BM_BareEditorOpen(benchmark::State& state) {
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto editor = std::make_unique<QsciScintilla>();
        configureBare(*editor);
        editor->setText(profileText());
        editor->resize(kSize);
        editor->show();
        paint(editor.get(), target);
        state.PauseTiming();
        editor.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

}  // namespace

// One source, two programs: bench_editor_open is built with OSTRUNE_EDITOR_OPEN.
#ifdef OSTRUNE_EDITOR_OPEN
BENCHMARK(BM_EditorPageOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEditorOpen)->Unit(benchmark::kMillisecond);
constexpr const char* kOurs = "BM_EditorPageOpen";
constexpr const char* kBaseline = "BM_BareEditorOpen";
#else
BENCHMARK(BM_EditorPageTyping)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareEditorTyping)->Unit(benchmark::kMicrosecond);
constexpr const char* kOurs = "BM_EditorPageTyping";
constexpr const char* kBaseline = "BM_BareEditorTyping";
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Written once, before any run is timed.
    profileText();
    return ostrune::bench::runWithRatio(argc, argv, kOurs, kBaseline);
}
