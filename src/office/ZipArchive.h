#pragma once

// The zip container of an .xlsx workbook, read entry by entry.

#include <QIODevice>
#include <QString>

#include <memory>

struct zip;

namespace office {

class ZipArchive {
public:
    // Throws office::Error when the file is not a readable zip archive.
    explicit ZipArchive(const QString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Entry names compare without regard to ASCII letter case, as package part names do.
    bool contains(const QString& name) const;

    // The entry's content as a sequential device; reading more than `limit`
    // bytes, or a damaged entry, fails the device (errorString() says why).
    // nullptr when there is no such entry.
    std::unique_ptr<QIODevice> open(const QString& name, qint64 limit) const;

private:
    struct zip* zip_ = nullptr;
};

}  // namespace office
