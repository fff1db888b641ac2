#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// PINs a SIM refused (or may have refused: no answer told), remembered across
// runs of the program and of kesta-send, so a wrong PIN is never entered twice,
// the refusals since the SIM last took a PIN can be counted, and the SIM never
// walks into its PUK lock by our own retries. A SIM is named by its ICCID where
// the modem gives it; SIMs it does not name share one name. The file keeps
// salted hashes only, never a PIN or an ICCID.
namespace gsm {

class PinMemory {
public:
    // $XDG_STATE_HOME/kestasms/refused-pins, or ~/.local/state/kestasms/refused-pins.
    static QString defaultPath();

    explicit PinMemory(QString path = defaultPath());
    QString path() const { return m_path; }

    bool refused(const QString& sim, const QString& pin) const;
    // How many PINs the SIM refused since it last took one.
    int refusals(const QString& sim) const;
    bool holdsAny() const;
    // False, with the reason in `why`, when the file could not be written.
    bool remember(const QString& sim, const QString& pin, QString* why = nullptr);
    // The SIM took a PIN: what it refused before no longer matters.
    void forget(const QString& sim);
    // The PIN turned out not to be refused (the SIM did not check it).
    void forget(const QString& sim, const QString& pin);

private:
    struct Entry {
        QByteArray sim;   // hash naming the SIM
        QByteArray salt;
        QByteArray hash;  // of the salt, the SIM and the PIN
    };
    QList<Entry> load() const;
    bool save(const QList<Entry>& entries, QString* why = nullptr) const;

    QString m_path;
};

}  // namespace gsm
