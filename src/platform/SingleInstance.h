#pragma once

#include <QString>

namespace platform {

// Holds a lock that only one running copy of the program can have. The kernel
// drops the lock when the process ends, however it ends, so a crash never
// leaves it stuck.
class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath = defaultLockPath());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock (or already did).
    bool tryAcquire();
    void release();

    // In the user's runtime folder, so each user runs a copy of their own.
    static QString defaultLockPath();

private:
    QString path_;
    int fd_ = -1;
};

}  // namespace platform
