/*
 * Keeps a line-based file of PINs a SIM refused. Each entry holds a hash naming the SIM, a random
 * salt and a stretched salted hash of the PIN. Every query reloads the file through load and every
 * change rewrites it whole through save, so nothing is cached between calls. Lines read "1", SIM
 * hash, salt in hex and PIN hash; other lines, such as the header comment save writes, are
 * ignored.
 */
#include "gsm/PinMemory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QSaveFile>

namespace gsm {

namespace {

// load treats a larger file as holding nothing.
constexpr qint64 kMaxFileSize = 256 * 1024;  // far beyond what it ever holds
// Beyond this many entries remember drops the oldest first.
constexpr int kMaxEntries = 1000;
// A PIN has few digits: stretching makes guessing it from the file slower.
constexpr int kRounds = 20000;

// The SIM name is hashed with a fixed prefix, so equal names match while the file holds only the
// hash.
QByteArray simName(const QString& sim)
{
    return QCryptographicHash::hash("kestasms sim\n" + sim.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QByteArray pinHash(const QByteArray& salt, const QString& sim, const QString& pin)
{
    // The SIM and the PIN seed the first input, so the same PIN on another SIM hashes differently.
    // Each round hashes the previous digest with the salt again.
    QByteArray h = salt + sim.toUtf8() + '\n' + pin.toUtf8();
    for (int i = 0; i < kRounds; ++i)
        h = QCryptographicHash::hash(h + salt, QCryptographicHash::Sha256);
    return h.toHex();
}

}  // namespace

QString PinMemory::defaultPath()
{
    // Only an absolute XDG_STATE_HOME counts, as the base directory rules say.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::home().filePath(".local/state");
    return QDir(state).filePath("kestasms/refused-pins");
}

PinMemory::PinMemory(QString path) : m_path(std::move(path)) {}

QList<PinMemory::Entry> PinMemory::load() const
{
    QList<Entry> entries;
    // Only a small regular file is read: a FIFO or a device put there would block or never end.
    const QFileInfo info(m_path);
    // A missing, oversized or unreadable file reads as an empty list, the same as a file with no
    // entries.
    if (!info.isFile() || info.size() > kMaxFileSize)
        return entries;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Only lines with exactly four single-space-separated fields and version "1" count.
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() == 4 && f[0] == "1")
            entries.append({f[1], f[2], f[3]});
    }
    return entries;
}

bool PinMemory::save(const QList<Entry>& entries, QString* why) const
{
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return failed(QString("the folder %1 cannot be made").arg(info.absolutePath()));
    // The folder and the file are limited to the owner. QSaveFile writes a temporary file that
    // commit puts in place, so a failed write leaves the old contents.
    QFile::setPermissions(info.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray text = "# SIM PINs refused by a SIM (salted hashes); delete this file to forget them.\n";
    for (const Entry& e : entries)
        text += "1 " + e.sim + ' ' + e.salt + ' ' + e.hash + '\n';
    if (file.write(text) != text.size() || !file.commit())
        return failed(file.errorString());
    return true;
}

bool PinMemory::refused(const QString& sim, const QString& pin) const
{
    const QByteArray name = simName(sim);
    for (const Entry& e : load())
        if (e.sim == name && e.hash == pinHash(QByteArray::fromHex(e.salt), sim, pin))
            return true;
    return false;
}

int PinMemory::refusals(const QString& sim) const
{
    const QByteArray name = simName(sim);
    int count = 0;
    for (const Entry& e : load())
        count += e.sim == name;
    return count;
}

bool PinMemory::holdsAny() const
{
    return !load().isEmpty();
}

bool PinMemory::remember(const QString& sim, const QString& pin, QString* why)
{
    // A PIN already remembered is not added twice, so refusals counts distinct PINs.
    if (refused(sim, pin))
        return true;
    QList<Entry> entries = load();
    quint32 random[4];
    // Each entry gets a fresh 16-byte salt from the system generator, stored as hex.
    QRandomGenerator::system()->fillRange(random);
    const QByteArray salt(reinterpret_cast<const char*>(random), sizeof random);
    entries.append({simName(sim), salt.toHex(), pinHash(salt, sim, pin)});
    while (entries.size() > kMaxEntries)
        entries.removeFirst();
    return save(entries, why);
}

void PinMemory::forget(const QString& sim)
{
    QList<Entry> entries = load();
    const QByteArray name = simName(sim);
    if (entries.removeIf([&](const Entry& e) { return e.sim == name; }) > 0)
        save(entries);
}

void PinMemory::forget(const QString& sim, const QString& pin)
{
    QList<Entry> entries = load();
    const QByteArray name = simName(sim);
    if (entries.removeIf([&](const Entry& e) {
            return e.sim == name && e.hash == pinHash(QByteArray::fromHex(e.salt), sim, pin);
        }) > 0)
        save(entries);
}

}  // namespace gsm
