#pragma once

#include <QWidget>

namespace ostrune {

// The brand image, centred with 32 around it.
class AboutView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInset = 32;

    explicit AboutView(QWidget* parent = nullptr);
};

}  // namespace ostrune
