#include "phone/SmsLibrary.h"

#include "phone/GsmSmsLibrary.h"

namespace {
SmsLibraryFactory& installedFactory()
{
    static SmsLibraryFactory factory;
    return factory;
}
}  // namespace

void setSmsLibraryFactory(SmsLibraryFactory factory)
{
    installedFactory() = std::move(factory);
}

std::unique_ptr<SmsLibrary> createSmsLibrary()
{
    if (const auto& factory = installedFactory())
        return factory();
    return std::make_unique<GsmSmsLibrary>();
}
