#include "phone/SmsLibrary.h"

#include <stdexcept>

namespace {
SmsLibraryFactory& factory()
{
    static SmsLibraryFactory current;
    return current;
}
}  // namespace

void setSmsLibraryFactory(SmsLibraryFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<SmsLibrary> createSmsLibrary()
{
    // The program installs the real phone library at start-up; tests install fakes.
    if (!factory())
        throw std::logic_error("No phone library is installed.");
    return factory()();
}
