#pragma once

#include "SendWindowFixture.h"

#include "phone/frmautodetect.h"

#include <algorithm>
#include <stdexcept>

// The send window and the phone windows over a scripted phone library, with a
// scripted port test: ports listed in `existingPorts` exist, every other does not.
class PhoneWindowTest : public SendWindowTest {
protected:
    void SetUp() override
    {
        SendWindowTest::SetUp();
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
        SendWindowTest::TearDown();
        frmautodetect::setPortTest({});
    }

    frmMain& sendWindow() { return load(); }

    std::vector<qint32> existingPorts;
    std::vector<qint32> askedPorts;
    int portTestFails = 0;  // this many port tests throw before they answer again
};
