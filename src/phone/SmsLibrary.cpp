/*
 * Keeps the process-wide state behind the library face: the installed factory, and a count of
 * calls waiting on a phone that Exchange objects raise and lower. It also sorts LastError codes
 * into the cases the windows act on.
 */
#include "phone/SmsLibrary.h"

#include "gsm/Errors.h"
#include "phone/GsmSmsLibrary.h"

namespace {
SmsLibraryFactory& installedFactory()
{
    static SmsLibraryFactory factory;
    return factory;
}

// Shared by every library object, so exchanging() sees a waiting call of any of them.
int& callsWaiting()
{
    static int calls = 0;
    return calls;
}
}  // namespace

bool SmsLibrary::mayHaveBeenSent(int lastError) const
{
    // A link lost after the phone took the message has the code of any lost
    // link; only its text tells that the message may be out.
    return lastError == gsm::MaybeSent || lastError == gsm::PartlySent ||
           (lastError == gsm::LinkLost &&
            LastErrorText().contains(QLatin1String("may have been sent"), Qt::CaseInsensitive));
}

bool SmsLibrary::notConnected(int lastError)
{
    return lastError == gsm::NotConnected || lastError == gsm::LinkLost;
}

bool SmsLibrary::pinNeeded(int lastError)
{
    return lastError == gsm::PinRequired || lastError == gsm::PinWrong;
}

bool SmsLibrary::busy(int lastError)
{
    return lastError == gsm::Busy;
}

bool SmsLibrary::withheld(int lastError)
{
    return lastError == gsm::Withheld;
}

bool SmsLibrary::exchanging()
{
    return callsWaiting() > 0;
}

// before_ is taken before the new go-ahead is set, so the destructor restores the one in force
// when the scope began; nested scopes unwind in reverse order.
SmsLibrary::GoAheadScope::GoAheadScope(SmsLibrary& library, std::function<bool()> goAhead)
    : library_(library), before_(library.GoAhead())
{
    library_.setGoAhead(std::move(goAhead));
}

SmsLibrary::GoAheadScope::~GoAheadScope()
{
    library_.setGoAhead(std::move(before_));
}

SmsLibrary::Exchange::Exchange()
{
    ++callsWaiting();
}

SmsLibrary::Exchange::~Exchange()
{
    --callsWaiting();
}

void setSmsLibraryFactory(SmsLibraryFactory factory)
{
    installedFactory() = std::move(factory);
}

std::unique_ptr<SmsLibrary> createSmsLibrary()
{
    // An empty factory, which is the default, yields the real serial-port library.
    if (const auto& factory = installedFactory())
        return factory();
    return std::make_unique<GsmSmsLibrary>();
}
