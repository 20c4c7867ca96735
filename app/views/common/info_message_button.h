#pragma once

#include <QAbstractButton>
#include <QString>

namespace ostrune {

// The warning beside an entry that refers to something the profile no longer has: a compact
// information icon in the error colour that explains itself in a dialog.
class InfoMessageButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kDefaultSize = 20;

    // size is scaled with the text scale.
    explicit InfoMessageButton(QString message, double size = kDefaultSize,
                               QWidget* parent = nullptr);

    const QString& message() const { return _message; }
    double glyphSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _message;
    double _size;
};

}  // namespace ostrune
