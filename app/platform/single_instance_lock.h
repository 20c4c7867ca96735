#pragma once

#include <QString>

namespace ostrune {

// One running copy per home folder: an exclusive lock on the lock file, held until the process
// ends (the descriptor is never closed; the system releases the lock at exit).
class SingleInstanceLock {
public:
    enum class Result { acquired, heldByAnotherProcess };

    explicit SingleInstanceLock(QString lockFilePath);
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Creates the home folder (0700) when it is missing. Another process holding the lock is an
    // expected answer; any other failure throws std::runtime_error with the system's text.
    Result acquire();
    bool isHeld() const { return _fd >= 0; }
    // Lets the lock go before the process ends: a start-up in this process that failed, or a
    // test's next start-up on the same home.
    void release();

private:
    QString _path;
    int _fd = -1;
};

// The process's lock; using it before start-up installs one fails.
SingleInstanceLock& singleInstanceLock();
// Installs the process's lock (nullptr removes it). The caller keeps ownership.
void setSingleInstanceLock(SingleInstanceLock* lock);

}  // namespace ostrune
