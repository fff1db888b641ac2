/*
 * Passes port N and the program's folder to the gsm layer's test.
 */
#include "phone/PortTest.h"

#include "gsm/Ports.h"
#include "platform/ProgramFolder.h"

namespace phone {

bool portExists(int portNumber)
{
    return gsm::portExists(portNumber, platform::programFolder());
}

}  // namespace phone
