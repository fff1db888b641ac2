#pragma once

// The compound file that holds an .xls workbook: a small file system of
// sectors in one file. A stream is read where it lies in the file, a piece at
// a time, so a large workbook takes no more memory than a small one. Also
// writes a file of one stream.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;

namespace office {

class ReadMeter;

// Bytes read by their place in a stream.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual qint64 size() const = 0;
    // Exactly `n` bytes from `at`; throws office::Error where they are not there.
    virtual void read(qint64 at, char* out, qint64 n) = 0;
};

// Bytes held in memory.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    qint64 size() const override { return bytes_.size(); }
    void read(qint64 at, char* out, qint64 n) override;

private:
    QByteArray bytes_;
};

class CompoundFile {
public:
    // `device` is open and stays so while the file and its streams are read.
    // Throws office::Error when it holds no compound file, and ReadCancelled
    // once `meter`'s read is cancelled.
    explicit CompoundFile(QIODevice& device, ReadMeter* meter = nullptr);
    ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // The stream of that name (letter case ignored) from the root storage;
    // nullptr when there is none. A damaged file throws office::Error.
    std::unique_ptr<ByteSource> stream(const QString& name);

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

// The whole stream of that name from a compound file in memory; nullopt when
// there is none. A damaged file throws office::Error.
std::optional<QByteArray> compoundStream(const QByteArray& file, const QString& name);

// A compound file (512-byte sectors) holding one stream in its root storage.
// Streams shorter than 4096 bytes are padded with zeros, so the file needs no
// mini stream; record formats read past the padding as after their end.
QByteArray compoundFile(const QString& name, QByteArray stream);

}  // namespace office
