#pragma once

#include <QDir>
#include <QFile>

#include <QFileInfo>
#include <QString>
#include <stdexcept>
#include "test_files.h"

namespace ostrune::test {

// Settings as the oldest releases stored them: older key names, scripts, rules and profiles as
// lists with text ids. Script "s2" has no label and is dropped; profile 7 has no text id; "zz" is
// an unknown rule id; p2 disables a1, an added rule of p1; p3 has no overwrite.
inline const char* oldSettingsText() {
    return R"({
  "themeMode": "dark",
  "isAccessControl": true,
  "accessControl": {"mode": "acceptSelected", "acceptList": ["com.example.a"], "rejectList": []},
  "vpnProps": {"enable": true, "systemProxy": false},
  "dav": {"uri": "https://dav.example/", "user": "ann", "password": "old-secret", "fileName": "old.zip"},
  "appSetting": {"recoveryStrategy": "override", "autoLaunch": true},
  "proxiesStyle": {"type": "list", "cardType": "min"},
  "scripts": [
    {"id": "s1", "label": "Rename", "content": "function main(c) { return c; }"},
    {"id": "s2", "content": "function main(c) { return null; }"}
  ],
  "rules": [
    {"id": "r1", "value": "DOMAIN,ads.example,REJECT"},
    {"id": "r2", "value": "MATCH,DIRECT"}
  ],
  "profiles": [
    {"id": "p1", "label": "Work", "url": "https://sub.example/a", "autoUpdateDuration": 86400000000,
     "selectedMap": {"Proxy": "HK"},
     "overwrite": {"type": "script",
                   "standardOverwrite": {
                     "addedRules": [{"id": "a1", "value": "DOMAIN-SUFFIX,corp.example,DIRECT"}],
                     "disabledRuleIds": ["r1", "zz"]},
                   "scriptOverwrite": {"scriptId": "s1"}}},
    {"id": "p2", "label": "Home", "url": "", "autoUpdateDuration": 3600000000,
     "overwrite": {"type": "standard",
                   "standardOverwrite": {"addedRules": [], "disabledRuleIds": ["a1"]},
                   "scriptOverwrite": {"scriptId": "s2"}}},
    {"id": "p3", "label": "Plain", "autoUpdateDuration": 0, "scriptId": null},
    {"id": 7, "label": "No text id"}
  ],
  "currentProfileId": "p2"
})";
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The old profile files the settings above refer to, under root/profiles.
inline void writeOldProfileFiles(const QString& root) {
    for (const char* id : {"p1", "p2", "p3"})
        writeFile(root + QStringLiteral("/profiles/") + QLatin1String(id) + QStringLiteral(".yaml"),
                  QByteArray("proxies: []  # ") + id + "\n");
}

}  // namespace ostrune::test
