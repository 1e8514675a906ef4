/*
 * Returns the one CupsPrintSystem of the process, built at the first call.
 */
#include "platform/printing/PrintSystem.h"

#include "platform/printing/CupsPrintSystem.h"

namespace platform {

PrintSystem& printSystem()
{
    static CupsPrintSystem cups;
    return cups;
}

}  // namespace platform
