#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

namespace ostrune {

// The three ways to add a profile: a QR-code image, a file, or a subscription URL.
class AddProfileView final : public QWidget {
    Q_OBJECT
public:
    explicit AddProfileView(QWidget* parent = nullptr);

    // The URL dialog's check: a message under the field, or none for a URL.
    static std::optional<QString> validateUrl(const QString& value);
    QCoro::Task<> _handleAddProfileFormURL();
};

}  // namespace ostrune
