#pragma once

// What the user sees when the application cannot start.

#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace ostrune {

// The error and its stack trace, selectable, with a button that copies both. Fixed English
// texts and the default theme only: the localisation or the state may be what failed.
class InitErrorScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSnackBarMs = 2000;

    InitErrorScreen(QString error, QString stackTrace, QWidget* parent = nullptr);

    // The clipboard text of the copy button.
    static QString detailsText(const QString& error, const QString& stackTrace);

    QWidget* appBar() const { return _appBar; }
    QScrollArea* body() const { return _scroll; }
    QLabel* errorText() const { return _errorText; }
    QLabel* stackText() const { return _stackText; }
    QWidget* errorBox() const { return _errorBox; }
    QWidget* stackBox() const { return _stackBox; }
    QAbstractButton* copyButton() const { return _copy; }
    // The snack bar while it is shown, else null.
    QWidget* snackBar() const;

    QWidget* _buildSectionLabel(const QString& text);
    void _copyToClipboard(QWidget* context);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyTheme();
    void placeOverlays();

    QString _error;
    QString _stackTrace;
    QWidget* _appBar = nullptr;
    QLabel* _title = nullptr;
    QScrollArea* _scroll = nullptr;
    QLabel* _errorText = nullptr;
    QLabel* _stackText = nullptr;
    QWidget* _errorBox = nullptr;
    QWidget* _stackBox = nullptr;
    QLabel* _lead = nullptr;
    QWidget* _leadIcon = nullptr;
    QAbstractButton* _copy = nullptr;
    QWidget* _snackBar = nullptr;
    quint64 _snackGeneration = 0;
};

}  // namespace ostrune
