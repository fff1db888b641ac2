#pragma once

#include "FakeSmsLibrary.h"
#include "KestaTest.h"

#include "app/Forms.h"
#include "messaging/frmMain.h"
#include "phone/frmautodetect.h"

#include <functional>

// The send window and the phone windows over a scripted phone library, with a
// scripted port test: ports listed in `existingPorts` exist, every other does not.
class PhoneWindowTest : public KestaTest {
protected:
    void SetUp() override
    {
        KestaTest::SetUp();
        FakeSmsLibrary::install([this](FakeSmsLibrary& fake) {
            if (prepare)
                prepare(fake);
        });
        frmautodetect::setPortTest([this](qint32 n) {
            askedPorts.push_back(n);
            if (portTestFails > 0) {
                --portTestFails;
                throw std::runtime_error("port test failed");
            }
            return std::find(existingPorts.begin(), existingPorts.end(), n) != existingPorts.end();
        });
    }

    void TearDown() override
    {
        KestaTest::TearDown();
        frmautodetect::setPortTest({});
        FakeSmsLibrary::uninstall();
    }

    frmMain& sendWindow() { return Forms::get<frmMain>(); }
    FakeSmsLibrary& fake() { return *FakeSmsLibrary::latest(); }

    std::function<void(FakeSmsLibrary&)> prepare;
    std::vector<qint32> existingPorts;
    std::vector<qint32> askedPorts;
    int portTestFails = 0;  // this many port tests throw before they answer again
};
