#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace ostrune {

class FileCache;
class FileStream;

// Logs the first download of an icon address and records it for the icon field's suggestions.
void recordIconAddress(const QString& url);

// An image from the web through the shared file cache: the fallback until a file arrives, then
// the file (as SVG when the address ends with ".svg").
class ImageCacheWidget final : public QWidget {
    Q_OBJECT
public:
    using FallbackBuilder = std::function<QWidget*()>;
    using Recorder = std::function<void(const QString& url)>;

    // cache: none for the shared one; recorder: none for recordIconAddress.
    ImageCacheWidget(QString url, FallbackBuilder fallback, FileCache* cache = nullptr,
                     Recorder recorder = {}, QWidget* parent = nullptr);
    ~ImageCacheWidget() override;

    QString url() const { return _url; }
    // Loads again only when the text differs.
    void setUrl(const QString& url);
    // The file shown now, if any.
    std::optional<QString> file() const { return _file; }
    // The stream of the current address, if one runs or ran.
    const FileStream* stream() const { return _stream.get(); }

signals:
    void fileChanged();

private:
    void getImageFormCache();
    void setFile(std::optional<QString> file);

    QString _url;
    FallbackBuilder _fallback;
    FileCache* _cache;
    Recorder _recorder;
    std::optional<QString> _file;
    std::unique_ptr<FileStream> _stream;
    QPointer<QWidget> _shown;
};

}  // namespace ostrune
