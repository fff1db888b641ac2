#pragma once

#include "phone/SmsLibrary.h"

#include <memory>

namespace gsm {
class Modem;
}

// The windows' face of the phone library: a phone or modem on a serial port.
// Ports named "COMn" are looked up as ports/comN beside the program first.
class GsmSmsLibrary : public SmsLibrary {
public:
    GsmSmsLibrary();
    ~GsmSmsLibrary() override;  // a call still waiting for the phone ends at once

    QString Port() const override;
    void setPort(const QString& port) override;
    qint32 BaudRate() const override;
    void setBaudRate(qint32 baud) override;
    int DataBits() const override;
    void setDataBits(int bits) override;
    QString Parity() const override;
    void setParity(const QString& parity) override;
    QString StopBits() const override;
    void setStopBits(const QString& stopBits) override;
    int FlowControl() const override;
    void setFlowControl(int flow) override;

    int DataCoding() const override;
    void setDataCoding(int coding) override;
    bool Concatenate() const override;
    void setConcatenate(bool on) override;
    void setValidityPeriod(const QString& period) override;
    QString Smsc() const override;
    void setSmsc(const QString& smsc) override;
    void setPin(const QString& pin) override;
    int SmsInterval() const override;
    void setSmsInterval(int seconds) override;
    int RetryCount() const override;
    void setRetryCount(int count) override;
    int Timeout() const override;
    void setTimeout(int seconds) override;

    void setWapPushCreated(bool on) override;
    void setWapPushExpiry(const QString& expiry) override;
    int WapPushAction() const override;
    void setWapPushAction(int action) override;

    int LastError() const override;
    QString LastErrorText() const override;
    QString Version() override;
    QString Imei() override;
    QString Imsi() override;
    QString Manufacturer() override;
    QString Model() override;
    QString Firmware() override;
    QString NetworkInfo() override;
    int BatteryLevel() override;
    int SignalStrength() override;
    bool SmsSupported() override;
    int WapPushFits() const override;

    bool Connect() override;
    bool Disconnect() override;
    void SendSms(const QString& text, const QString& number, bool deliveryReport, bool alert) override;
    void PrepareWapPush(const QString& number, const QString& text, const QString& address,
                        bool deliveryReport, bool flag) override;
    void SendWapPush() override;
    QString SendCommand(const QString& command) override;
    void setIdleTask(std::function<bool()> task) override;
    void setGoAhead(std::function<bool()> goAhead) override;
    std::function<bool()> GoAhead() const override;

private:
    // Reading the settings back is a success of its own: an earlier failure
    // must not be reported again as if the reading had failed.
    void settingsRead() const;
    template <class Call>
    auto asking(Call call);

    std::shared_ptr<gsm::Modem> m_modem;
};
