#pragma once

#include <QWidget>

#include "common/async.h"

class QLabel;

namespace ostrune {

class CommonChip;

// One geo-data file of the core: its label, the field of its download address, its file in the
// home directory.
struct GeoItem {
    QString label;
    QString key;
    QString fileName;
};

// The four files, in the order they are shown.
const QList<GeoItem>& geoItems();

// A geo-data file's size and age, its download address, and the chips to change the address and
// to have the core download the file again.
class GeoDataListItem final : public QWidget {
    Q_OBJECT
public:
    explicit GeoDataListItem(GeoItem item, QWidget* parent = nullptr);

    const GeoItem& geoItem() const { return _geoItem; }
    bool isUpdating() const { return _updating; }
    // The parts as built now; null while the address is absent.
    QLabel* fileLine() const { return _fileLine; }
    CommonChip* editChip() const { return _edit; }
    CommonChip* syncChip() const { return _sync; }

    QCoro::Task<> _updateUrl();
    QCoro::Task<> _handleUpdateGeoDataItem();

private:
    void rebuild();

    GeoItem _geoItem;
    std::optional<QString> _url;
    bool _updating = false;
    QWidget* _content = nullptr;
    QLabel* _fileLine = nullptr;
    CommonChip* _edit = nullptr;
    CommonChip* _sync = nullptr;
};

// The geo-data files the core uses, each with its address and a download button.
class ResourcesView final : public QWidget {
    Q_OBJECT
public:
    explicit ResourcesView(QWidget* parent = nullptr);
};

}  // namespace ostrune
