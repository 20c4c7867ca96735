#include "screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "test_paths.h"

namespace ostrune::test {

QString saveScreenshot(const QString& folder, const QString& name, const QImage& image) {
    const QString dir = buildRoot() + QStringLiteral("/screenshots/") + folder;
    if (!QDir().mkpath(dir))
        return {};
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return image.save(path, "PNG") ? path : QString();
}

QImage strip(const QList<QImage>& frames, const QStringList& captions) {
    constexpr int kGap = 8;
    constexpr int kCaption = 20;
    int width = kGap;
    int height = 0;
    for (const QImage& f : frames) {
        width += f.width() + kGap;
        height = std::max(height, f.height());
    }
    QImage out(width, height + kCaption + 2 * kGap, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    int x = kGap;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        p.drawImage(x, kGap, frames[i]);
        p.setPen(Qt::black);
        p.drawText(QRect(x, kGap + height, frames[i].width(), kCaption), Qt::AlignCenter,
                   captions.value(i));
        x += frames[i].width() + kGap;
    }
    return out;
}

bool showAndWaitExposed(QWidget* window, int timeoutMs) {
    window->show();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (window->windowHandle() && window->windowHandle()->isExposed())
            return true;
        QThread::msleep(5);
    }
    return false;
}

QImage grabFromScreen(QWidget* window) {
    QCoreApplication::sendPostedEvents();
    window->repaint();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(window->winId()).toImage();
}

}  // namespace ostrune::test
