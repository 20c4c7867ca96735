// Group and node names of long lists go through the emoji spans: compare building them for a
// log line with emoji against walking the same line's graphemes alone.
#include <QTextBoundaryFinder>

#include "bench_ratio.h"
#include "theme/emoji_text.h"

namespace {

QString logLine() {
    QString line = QString::fromUtf8(
        "[info] 🇯🇵 Tokyo 01 → 🇺🇸 LA-02 switched (delay 128 ms) 🚀 group \"Auto 🔥\" "
        "rule DOMAIN-SUFFIX,example.com,Proxy 👨‍👩‍👧 keycap 1️⃣ done ✅ upstream "
        "香港节点 "
        "retry=3 timeout=5000 ");
    while (line.size() < 200)
        line += QLatin1Char('x');
    return line.left(200);
}

void BM_EmojiSpans(benchmark::State& state) {
    const QString line = logLine();
    for (auto _ : state)
        benchmark::DoNotOptimize(ostrune::EmojiText::buildTextSpans(line));
}

void BM_GraphemeWalk(benchmark::State& state) {
    const QString line = logLine();
    for (auto _ : state) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
        int count = 0;
        while (finder.toNextBoundary() > 0)
            ++count;
        benchmark::DoNotOptimize(count);
    }
}

}  // namespace

BENCHMARK(BM_EmojiSpans);
BENCHMARK(BM_GraphemeWalk);

int main(int argc, char** argv) {
    return ostrune::bench::runWithRatio(argc, argv, "BM_EmojiSpans", "BM_GraphemeWalk");
}
