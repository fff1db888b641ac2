#pragma once

// The zip container of an .xlsx workbook, read entry by entry.

#include <QIODevice>
#include <QString>

#include <memory>

struct zip;

namespace office {

class ReadMeter;

class ZipArchive {
public:
    // A package holds a part or two per sheet and a few more: far fewer than
    // this. The zip library lists every entry before the first can be read, so a
    // longer list is refused before it is built.
    static constexpr qint64 kMaxEntries = 65536;

    // Throws office::Error when the file is not a readable zip archive. With
    // `meter`, every byte unpacked counts as work done, and a cancelled read
    // fails the entry being read.
    explicit ZipArchive(const QString& path, ReadMeter* meter = nullptr);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Entry names compare without regard to ASCII letter case, as package part names do.
    bool contains(const QString& name) const;
    // What the entry says it unpacks to, at most `limit`; 0 when there is no such entry.
    qint64 declaredSize(const QString& name, qint64 limit) const;
    // The same over every entry.
    qint64 declaredSizes(qint64 limit) const;

    // The entry's content as a sequential device; reading more than `limit`
    // bytes, or a damaged entry, fails the device (errorString() says why).
    // nullptr when there is no such entry.
    std::unique_ptr<QIODevice> open(const QString& name, qint64 limit) const;

private:
    struct zip* zip_ = nullptr;
    ReadMeter* meter_;
};

}  // namespace office
