#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace ostrune {

// Scroll positions of the proxies page's lists by a text key, for as long as the process runs:
// a page built again comes back where it was left.
class ScrollPositionStore {
public:
    static ScrollPositionStore& instance();

    std::optional<double> read(const QString& key) const;
    void write(const QString& key, double offset);
    void clear() { _offsets.clear(); }

private:
    QHash<QString, double> _offsets;
};

}  // namespace ostrune
