#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "common/scheduler.h"
#include "models/profile.h"

namespace ostrune {

class Request;

// Asks the core to check the configuration file at path: the core's reason when it rejects the
// file, none when the file is valid.
using ConfigValidator = std::function<QCoro::Task<std::optional<QString>>(QString path)>;

// The longest wait for the core's verdict. It lies beyond the core call's own limits (10 s to
// connect, 180 s to answer), so the core's own answer comes first when there is one.
inline constexpr Duration kValidateConfigTimeout = std::chrono::seconds(200);

// The file operations of a profile: download, check by the core, store. None of them touches
// the database or the in-memory list; the caller stores the profile they return. request must
// outlive the call.
namespace ProfileExtension {

// The profile's file, home + "profiles/<id>.yaml"; an empty one (private, with missing
// folders) is created when it does not exist yet.
QString file(const Profile& profile);

// Downloads the subscription again and stores it through saveFile. The label the user gave
// wins over the server's file name; the usage figures are those of "subscription-userinfo"
// (all 0 without the header).
QCoro::Task<Profile> update(Profile profile, Request& request, ConfigValidator validateConfig);

// Makes bytes the profile's file once the core accepted them: written to a private file in the
// profiles folder (AppPath::profileSavePath), checked there, then renamed into place. A
// rejection fails with the core's text; a core that gives no verdict within
// kValidateConfigTimeout fails with "Core did not acknowledge validateConfig". The stored file
// is left as it was on any failure, and the file to check is removed on every path but the end
// of the process. The result carries the current time as lastUpdateDate.
QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes, ConfigValidator validateConfig);

// Removes what saves cut short by the end of the process left behind. Start-up runs it before
// any save.
void removeUnfinishedSaves();

// The result of update when the profile's file is missing and the profile has a URL;
// otherwise none, without any request.
QCoro::Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile, Request& request,
                                                          ConfigValidator validateConfig);

}  // namespace ProfileExtension

}  // namespace ostrune
