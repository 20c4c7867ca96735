#pragma once

#include <QWidget>

namespace ostrune {

// A floating button with 16 of margin on every side.
class FloatWrapper final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 16;
    explicit FloatWrapper(QWidget* button, QWidget* parent = nullptr);
    QWidget* button() const { return _button; }

private:
    QWidget* _button;
};

// The content centred, with the wrapped floating button over its bottom right corner.
class FloatLayout final : public QWidget {
    Q_OBJECT
public:
    FloatLayout(QWidget* content, FloatWrapper* floatingWidget, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* _content;
    FloatWrapper* _float;
};

}  // namespace ostrune
