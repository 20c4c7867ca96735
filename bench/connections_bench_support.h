/*
 * Imitates a busy connections feed and draws whatever displays it into an image. Feed produces
 * successive JSON replies, readReply turns one into TrackerInfo values, and the benchmark hands
 * those to a widget it has placed inside Window, whose paint lays out and renders it. The replies
 * depend only on how many were taken before, so two fresh feeds give the same sequence and two
 * displays can be compared on equal data.
 */
#pragma once

// The connections the stand-in core's feed answers, made in the benchmark's own process, and
// the window the connections benchmarks paint.
#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "models/record_json.h"
#include "models/tracker_info.h"
#include "theme/app_theme.h"

namespace ostrune::bench {

using json = nlohmann::ordered_json;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kConnections = 10000;

// The core's side: what getConnections answers at each poll, made outside the measured time.
class Feed {
public:
    Feed() {
        for (int i = 0; i < kConnections; ++i)
            _serials.push_back(_next++);
    }
    std::string nextReply() {
        // The first reply keeps the starting serials. Each later one replaces 500 slots in place,
        // moving round the list: the second puts 10000 to 10499 in slots 0 to 499, the third 10500
        // to 10999 in slots 500 to 999. The length stays at 10,000.
        if (_poll++ > 0) {
            for (int i = 0; i < kConnections / 20; ++i)
                _serials[size_t(_turn++) % _serials.size()] = _next++;
        }
        json list = json::array();
        for (long long n : _serials) {
            // The poll number is already raised here, so both counters grow with every reply.
            // Serial 100 has grown 1003 at the first poll, giving upload 350 and download 2003,
            // then 2003 at the second, giving 600 and 3003.
            const long long grown = _poll * 1000 + n % 97;
            list.push_back({{"id", "feed-" + std::to_string(n)},
                            {"upload", 100 + grown / 4},
                            {"download", 1000 + grown},
                            {"start", "2026-01-02T03:04:05Z"},
                            {"metadata",
                             {{"network", n % 3 ? "tcp" : "udp"},
                              {"sourceIP", "192.168.1.20"},
                              {"sourcePort", std::to_string(50000 + n % 10000)},
                              {"destinationIP", "10.0." + std::to_string(n / 256 % 256) + "." +
                                                    std::to_string(n % 256)},
                              {"destinationPort", "443"},
                              {"host", "host" + std::to_string(n) + ".example.com"},
                              {"process", n % 2 ? "curl" : "Safari"},
                              {"uid", 501}}},
                            {"chains", {n % 2 ? "Proxy" : "Auto", "Tokyo 01"}},
                            {"rule", "DomainSuffix"},
                            {"rulePayload", "example.com"}});
        }
        return json{{"connections", list}}.dump();
    }

private:
    std::vector<long long> _serials;
    long long _next = 0;
    long long _turn = 0;
    long long _poll = 0;
};

// What the controller does with the reply text, the same on both sides.
inline QList<TrackerInfo> readReply(const std::string& text) {
    const Json data = Json::parse(text);
    QList<TrackerInfo> out;
    out.reserve(qsizetype(data["connections"].size()));
    for (const Json& connection : data["connections"])
        out.append(TrackerInfo::fromJson(connection));
    return out;
}

struct Window {
    QWidget window;
    QImage target{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    Window() {
        window.resize(kWidth, kHeight);
        AppTheme::provideScope(
            &window, AppTheme::fromScheme(ColorScheme::fromSeed(0xFF665390, Brightness::light,
                                                                DynamicSchemeVariant::tonalSpot)));
    }
    void paint() {
        // Delivers pending layout requests at once, without a turn of the event loop; events of
        // other types stay queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The rows in view are built as the view lays out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Only the children are drawn, so the window's own background is not part of the cost, and
        // pixels no child covers keep their old content.
        window.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    }
};

}  // namespace ostrune::bench
