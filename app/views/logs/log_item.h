#pragma once

#include <QWidget>
#include <functional>

#include "models/log.h"

class QLabel;

namespace ostrune {

class CommonChip;

// One line of the log page: the payload, selectable, coloured by its level; below it the level
// chip, whose tap hands the level's name on, and the time.
class LogItem final : public QWidget {
    Q_OBJECT
public:
    // Longer payloads are cut in the row; the export still writes them whole.
    static constexpr qsizetype kMaxShownPayload = 10000;
    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 4;
    static constexpr int kGap = 16;

    LogItem(Log log, std::function<void(const QString&)> onClick, QWidget* parent = nullptr);

    const Log& log() const { return _log; }
    // Shows another line in the same widget.
    void setLog(Log log);
    QLabel* payloadLabel() const { return _payload; }
    CommonChip* levelChip() const { return _chip; }
    QLabel* timeLabel() const { return _time; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();
    void showLog();

    Log _log;
    QLabel* _payload;
    CommonChip* _chip;
    QLabel* _time;
};

}  // namespace ostrune
